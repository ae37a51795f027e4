// The HTML reader shared by both imports: a small table-driven tokenizer and tree
// walk, not a conforming HTML parser. Entities are not decoded and no character
// set is assumed; a document that does not fit the tables is still read to its
// end. The reader builds the text of every element, in the instance form or the
// fact form, and hands each to a sink; it never talks to the engine itself, so
// that it can be tested and measured on its own.
#ifndef KESTRELON_HTML_TOKENIZER_H
#define KESTRELON_HTML_TOKENIZER_H

#include <cstddef>
#include <string>
#include <vector>

// The two text forms of an element.
enum class HTMLForm { instances, facts };

// Receives each finished text. element() is called for every element whose name
// can be a rule-language symbol, after all of its descendants, and root() once at
// the end, for the document root. The text may be changed by the sink; the reader
// empties it afterwards.
struct HTMLSink {
  virtual void element(std::string &text) = 0;
  virtual void root(std::string &text) = 0;

 protected:
  ~HTMLSink() = default;
};

// The end test's results: the current token does not end the element (0), ends
// it implicitly (1), is the end of the file (2), or is the element's own end tag
// (3). An import returns the value that ended the top level.
enum HTMLEnd { notEnded = 0, impliedEnd = 1, fileEnd = 2, ownEnd = 3 };

// The tokenizer state: one set per process, shared by both imports, so an import
// cannot run inside another. tagNum numbers the elements across imports; only
// reset() (process start) and SetTagNum set it.
struct HTMLTokenizer {
  // The document being read, as bytes; nothing past end is read.
  const unsigned char *at = nullptr;
  const unsigned char *end = nullptr;
  int curChar = ' ';         // the character under examination; -1 at the end of the document
  std::string tagName;       // the current token: a tag name in lower case, "text", "comment" or "EOF"
  bool closingTag = false;   // the current tag was written with "/" after "<"
  bool atEOF = false;        // the end of the document has been met
  std::string outText;       // the text of the element under construction
  int tagNum = 0;            // running number of element names
  bool echoFacts = false;    // the fact import wraps each assertion in an HTML comment

  // The state of process start.
  void reset();
};

extern HTMLTokenizer htmlTokenizer;

// Reads a whole document in the given form, handing each element's text and
// finally the root's to the sink; returns the HTMLEnd value that ended the top
// level. tagNum goes on from where it stands; the rest of the state starts anew.
int readHTMLDocument(const std::string &document, HTMLForm form, HTMLSink &sink);

// Whether a text reads as one symbol in the rule language: no delimiter, no
// variable prefix, not a number. Names that fail are left out of element texts.
bool isRuleSymbol(const std::string &text);

#endif
