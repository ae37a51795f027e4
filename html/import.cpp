// ImportHTML, ImportHTMLFacts and SetTagNum: the file is read whole, the reader
// builds the element texts, and these functions hand them to the engine.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/base.h"
#include "html/html.h"
#include "html/tokenizer.h"

namespace {

// False when the file cannot be opened or read (a directory opens but cannot be
// read): both count as a file that cannot be opened.
bool readHTMLFile(const std::string &name, std::string &document) {
  std::FILE *file = std::fopen(name.c_str(), "r");
  if (!file) return false;
  char piece[65536];
  size_t got;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) document.append(piece, got);
  bool readWhole = !std::ferror(file);
  std::fclose(file);
  return readWhole;
}

void logCannotOpen(const std::string &name) {
  wr_log("Error - cannot open HTML file " + logText(name) + " to parse");
}

// An element's text as it may stand in the log: the document's texts in it go
// through logText; the line end that ends an instance's text is its own.
void logElement(const std::string &text) {
  bool ended = !text.empty() && text.back() == '\n';
  wr_log(logText(ended ? text.substr(0, text.size() - 1) : text) + (ended ? "\n" : ""));
}

void htmlErrorPage(const char *message) {
  pagePrint("<html><head><title>Error</title></head><body>");
  pagePrint(message);
  pagePrint("</body></html>");
}

// The echo markers go to standard output directly, through the writer that the
// engine's router writes with, so that they stay around the engine's own messages.
void echo(const char *marker) {
  if (htmlTokenizer.echoFacts) writeDirect(marker, std::strlen(marker));
}

// A refused instance leaves the engine's halt flag set, and the engine would then
// create nothing more: the flags are cleared so that the import goes on.
struct InstanceSink : HTMLSink {
  void element(std::string &text) override {
    if (engine::makeInstance(text.c_str())) return;
    if (earlierBuild) {
      wr_log("Error on make instance");
      logElement(text);
    }
    engine::clearErrorFlags();
  }
  void root(std::string &text) override {
    if (!engine::makeInstance(text.c_str())) engine::clearErrorFlags();
  }
};

// A fact whose reading is sure is asserted without the engine's reader (the
// same fact, for less); any other text is read by the engine, with its messages.
void *assertElementFact(const std::string &text) {
  void *fact = nullptr;
  if (assertFactDirectly(text, &fact)) return fact;
  return engine::assertString(text.c_str());
}

struct FactSink : HTMLSink {
  void element(std::string &text) override {
    echo("<html><body><!--");
    logElement(text);
    if (!assertElementFact(text)) {
      wr_log("Error on creating fact.");
      logElement(text);
      engine::clearEvaluationError();
    }
    echo("-->");
  }
  // The root fact is not logged.
  void root(std::string &text) override {
    echo("<html><body><!--");
    assertElementFact(text);
    engine::clearEvaluationError();
    echo("-->");
  }
};

// 2 when the file was read to its end, 3 when an end tag with an empty name ended
// it early, 0 without a file.
int importInstances() {
  if (!argPresent(1)) {
    // "ImportHMTL" is the message's own spelling.
    htmlErrorPage("Error - need a file to parse for ImportHMTL");
    return 0;
  }
  std::string name = argText(1);
  std::string document;
  if (!readHTMLFile(name, document)) {
    logCannotOpen(name);
    return 0;
  }
  if (earlierBuild) wr_log("p1");
  InstanceSink sink;
  int ended = readHTMLDocument(document, HTMLForm::instances, sink);
  if (earlierBuild) wr_log("p2");
  return ended;
}

}  // namespace

#if KESTRELON_EARLIER
void parse() { importInstances(); }
#else
int parse() { return importInstances(); }
#endif

// Checks no argument count: the engine's own access reports a missing argument.
void SetTagNum() { htmlTokenizer.tagNum = argInt(1); }

// A second argument switches the echo on for the rest of the process; its value
// is not read, and a third argument changes nothing.
int factParseHelp() {
  ToleranceHeld tolerance;
  if (!argPresent(1)) {
    err_msg("Error - need a file to parse facts for ImportHMTL");
    endRequest(ExitStatus::importNoFile);
  }
  std::string name = argText(1);
  if (argPresent(2)) htmlTokenizer.echoFacts = true;
  std::string document;
  if (!readHTMLFile(name, document)) {
    logCannotOpen(name);
    return 0;
  }
  FactSink sink;
  return readHTMLDocument(document, HTMLForm::facts, sink);
}
