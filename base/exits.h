// The exit statuses of the program, in one place. The program's own value is
// given as it stands in the code; a status is 8 bits on Linux, so the web server
// and the shell see it modulo 256, the figure after each line where it differs.
// A request that runs to its end leaves through main with 0; every other end is
// one of these, through endRequest.
#ifndef KESTRELON_BASE_EXITS_H
#define KESTRELON_BASE_EXITS_H

enum class ExitStatus : int {
  // The error page for a request without prog_name is written (current build).
  done = 0,
  // The input-error page is written; nothing calls it.
  inputError = 1,
  // The earlier build's log has taken 50000 lines in this process.
  logLineLimit = 1,
  // StartSocket could not resolve its host.
  socketHost = 4,
  // A second title, or a cookie function after the title (current build).
  afterTitle = 22,
  // A page element before the title (current build).
  beforeTitle = 23,
  // The rule file that prog_name names cannot be opened (current build).
  ruleFileMissing = 66,
  // A POST whose content type is not application/x-www-form-urlencoded (current
  // build).
  notFormPost = 67,
  // Not started as a CGI program: no REQUEST_METHOD of GET or POST. Seen as 155.
  notCGI = -101,
  // Compress or UnCompress with a wrong argument count.
  codecArguments = 201,
  // ImportHTMLFacts without a file. Seen as 145.
  importNoFile = 401,
  // ReportErrors with a wrong argument count. Seen as 149.
  reportErrorsArguments = 405,
};

// Ends the request and the process with the status. Output already written stays
// written (every page write is flushed); nothing after the call runs, neither the
// closing tags of the page nor any clean-up of the request.
[[noreturn]] void endRequest(ExitStatus status);

#endif
