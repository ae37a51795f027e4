// Running text and file dumps: the one escaping writer, Print over it, DumpFile
// and AddSlashes. None of them looks at the page state: they write before the
// title as well as after it.
#include <cstdio>
#include <string>

#include "base/base.h"
#include "page/page.h"

namespace {

// A piece is written as soon as it reaches this size, so the writer's memory does
// not grow with the text; a replacement that crosses the mark stays whole.
constexpr size_t pieceSize = 1024;

const char *const printUsage =
    "Print has been passed an incorrect number of arguments.\nCorrect usage is:\t(Print string)\n\n";

const char *const dumpFileUsage =
    "DumpFile has been passed an incorrect number of arguments.\nCorrect usage is:\t(DumpFile filename)\n\n";

// DumpFile copies a file in pieces of at most this many characters.
constexpr size_t dumpPieceSize = 255;

}  // namespace

// The four characters that HTML gives a meaning to become entities and each line
// feed becomes "<br>;" (the semicolon is the page's own: each line end shows as a
// line break and a semicolon). An empty text writes nothing.
void HTMLWriteText(const std::string &text) {
  traceStep(0, "in HTMLWriteText");
  std::string piece;
  piece.reserve(pieceSize + 8);
  for (char c : text) {
    if (c == '\n')
      piece += "<br>;";
    else
      appendEscaped(piece, c);
    if (piece.size() >= pieceSize) {
      pagePrint(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pagePrint(piece);
}

void HTMLWrite() {
  if (!countIs(engine::Count::exactly, 1, printUsage, pagePrint)) return;
  HTMLWriteText(argText(1));
}

// Copies a file unchanged, in pieces that end at a line end (kept) or after 255
// characters or at the end of the file, each followed by one added line end. A
// read error ends the dump where it happened.
void DumpFile() {
  if (!countIs(engine::Count::exactly, 1, dumpFileUsage, pagePrint)) return;
  std::string name = argText(1);
  std::FILE *file = openForReading(name, "r");
  if (!file) {
    // The name may come from the request: it is written as text, not markup.
    pagePrint("\n<hr>Unable to open the file " + escapeMarkup(name) + ".<hr>\n");
    return;
  }
  std::string piece;
  piece.reserve(dumpPieceSize + 1);
  for (;;) {
    piece.clear();
    int c = 0;
    while (piece.size() < dumpPieceSize && (c = std::getc(file)) != EOF) {
      piece += static_cast<char>(c);
      if (c == '\n') break;
    }
    if (piece.empty()) break;
    piece += '\n';
    writeDirect(piece.data(), piece.size());
    if (c == EOF) break;
  }
  std::fclose(file);
}

// Registered but does no text work: it writes "junk" and returns the empty text.
void *AddSlashes() {
  traceStep(0, "in AddSlashes");
  writeDirect("junk", 4);
  return textResult("");
}
