// The HTML reader's own work on a document, without the engine: reads the file
// named by the first argument and reads it once in the form that the second
// argument names ("instances" or "facts"), handing the texts to a sink that only
// counts them. bench/html-import counts its instructions inside
// readHTMLDocument.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "html/tokenizer.h"

namespace {

struct CountingSink : HTMLSink {
  size_t elements = 0;
  size_t bytes = 0;
  void element(std::string &text) override {
    ++elements;
    bytes += text.size();
  }
  void root(std::string &text) override { bytes += text.size(); }
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: html_reader_cost FILE instances|facts\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CountingSink sink;
  HTMLForm form = std::strcmp(argv[2], "facts") == 0 ? HTMLForm::facts : HTMLForm::instances;
  int ended = readHTMLDocument(document, form, sink);
  std::printf("%zu elements, %zu bytes of text, ended with %d\n", sink.elements, sink.bytes, ended);
  return 0;
}
