// The exit statuses of the program, in one place. A status is 8 bits on Linux:
// the web server sees the value modulo 256, given after each name.
#ifndef KESTRELON_HOST_EXITS_H
#define KESTRELON_HOST_EXITS_H

enum class ExitStatus : int {
  // The request ran, or the error page for a missing prog_name was written. 0.
  done = 0,
  // The input-error page (nothing calls it), and the log's line limit. 1.
  inputError = 1,
  // StartSocket could not resolve its host. 4.
  socketHost = 4,
  // A second title, or a cookie after the title. 22.
  afterTitle = 22,
  // A page element before the title. 23.
  beforeTitle = 23,
  // The rule file that prog_name names cannot be opened. 66.
  ruleFileMissing = 66,
  // A POST whose content type is not application/x-www-form-urlencoded. 67.
  notFormPost = 67,
  // Not started as a CGI program (no REQUEST_METHOD of GET or POST). 155.
  notCGI = -101,
  // Compress or UnCompress with a wrong argument count. 201.
  codecArguments = 201,
  // ImportHTMLFacts without a file. 145.
  importNoFile = 401,
  // ReportErrors with a wrong argument count. 149.
  reportErrorsArguments = 405,
};

// Ends the request and the process with the status; output already written
// stays written.
[[noreturn]] void endRequest(ExitStatus status);

#endif
