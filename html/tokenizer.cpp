// The HTML reader: tokenizer, tables, tree walk and the element texts of both
// forms. The walk keeps its open elements on a stack of its own rather than the
// program's, so that a document of any depth is read without running out of
// stack.
#include "html/tokenizer.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/base.h"

HTMLTokenizer htmlTokenizer;

void HTMLTokenizer::reset() { *this = HTMLTokenizer(); }

namespace {

// The earlier build's rooms are wider and cut nothing; where it has a limit of
// its own it is given next to the current build's.
constexpr size_t noLimit = SIZE_MAX;
// Characters retained of a word, a name or a value.
constexpr size_t wordRoom = earlierBuild ? noLimit : 170;
// Attribute pairs retained; later pairs are read and produce nothing.
constexpr size_t retainedPairs = earlierBuild ? 100 : 39;
// The earlier build reads no more than its 100 pairs: the rest of the tag is
// read as content.
constexpr bool pairsEndTheTag = earlierBuild;
// Children listed in an element's children piece; all of them are still built.
constexpr size_t listedChildren = earlierBuild ? 100 : 59;
// The instance form ends the words of a raw element once its text has grown past
// this many characters; a text goes on as a new element.
constexpr size_t instanceWordsStop = earlierBuild ? noLimit : 170;
// The fact form keeps one element per raw element and closes its fact at this
// length instead; the rest of the content is read and dropped.
constexpr size_t factWordsCap = 180;

// impliedEndTable: an element of the first column ends at an opening tag of the
// second or a closing tag of the third.
struct ImpliedEnd {
  std::string_view element;
  const char *openingTags;
  const char *closingTags;
};
const ImpliedEnd impliedEndTable[] = {
    {"p", "p div", "p div"},   {"li", "li", "li ol ul"},  {"td", "tr td th", "td table"},
    {"tr", "tr", "tr table"}, {"dd", "dt", "dd dl"},     {"dt", "dd dt", "dt dl"},
};

constexpr std::string_view voidTable[] = {"br",    "style", "hr",    "meta",  "base",  "link",   "col",
                                 "frame", "area",  "img",   "embed", "input", "isindex"};

// rawTable: the elements whose content is read as raw characters up to an end
// string. The current build's script end string lacks its "<", so the words of a
// script end with it; the earlier build's does not.
struct RawElement {
  std::string_view element;
  std::string_view endString;
};
const RawElement rawTable[] = {
    {"script", earlierBuild ? "</script>" : "/script>"},
    {"comment", "-->"},
    {"!doctype", ">"},
    {"text", "<"},
};
constexpr size_t longestEndString = 9;

// The table lists are words separated by one blank; the comparison is exact.
bool inWordList(const std::string &word, const char *list) {
  const size_t length = word.size();
  for (const char *at = list; *at;) {
    const char *stop = std::strchr(at, ' ');
    size_t size = stop ? static_cast<size_t>(stop - at) : std::strlen(at);
    if (size == length && std::memcmp(at, word.data(), length) == 0) return true;
    if (!stop) break;
    at = stop + 1;
  }
  return false;
}

const RawElement *const textRow = &rawTable[3];

bool isVoidTag(const std::string &name) {
  for (std::string_view entry : voidTable)
    if (name == entry) return true;
  return false;
}

const RawElement *rawIndex(const std::string &name) {
  for (const RawElement &row : rawTable)
    if (name == row.element) return &row;
  return nullptr;
}

const ImpliedEnd *impliedEndRow(const std::string &name) {
  for (const ImpliedEnd &row : impliedEndTable)
    if (name == row.element) return &row;
  return nullptr;
}

// Appends a literal without measuring it at run time.
template <size_t N>
void add(std::string &out, const char (&literal)[N]) {
  out.append(literal, N - 1);
}

// Only a name that begins like a number can read as one once digits follow it.
bool mayReadAsNumber(const std::string &name) {
  char c = name[0];
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// White space is the blank, the line feed and the tab: a carriage return is not.
bool isWhite(int c) { return c == ' ' || c == '\n' || c == '\t'; }

// Letters A to Z only: bytes above 127 are never case-mapped.
char lowered(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

// Content and values as they stand inside double quotes: a line feed is written
// as a blank here, the double quote and backslash are escaped by quoteFactValue.
// A zero byte would end the text that the engine is given, so it is left out.
void appendContent(std::string &out, int c) {
  if (c != 0) out += c == '\n' ? ' ' : static_cast<char>(c);
}
size_t escapedSize(int c) { return c == 0 ? 0 : c == '"' || c == '\\' ? 2 : 1; }

struct Attribute {
  std::string name;
  std::string value;
};

// An element whose children are being read.
struct OpenElement {
  std::string tagName;
  std::string name;
  bool named = false;  // the name can stand in the texts of others
  const ImpliedEnd *impliedEnd = nullptr;
  std::vector<Attribute> attributes;
  size_t attributeCount = 0;
  std::vector<std::string> children;
  size_t childCount = 0;
};

class Reader {
 public:
  Reader(HTMLTokenizer &state, HTMLForm form, HTMLSink &sink) : t(state), facts(form == HTMLForm::facts), sink(sink) {}

  int read() {
    t.outText.clear();
    t.atEOF = false;
    t.tagName.clear();
    t.curChar = readHTMLChar();
    t.closingTag = false;
    getToken();

    // The document root is the bottom of the stack: only the end of the
    // document, or an end tag with an empty name, ends it.
    depth = 0;
    OpenElement &root = open(0);
    root.tagName.clear();
    root.name.clear();
    root.named = false;
    root.impliedEnd = nullptr;
    root.attributeCount = 0;
    root.childCount = 0;
    for (;;) {
      OpenElement &current = stack[depth];
      int ended = elementEnds(current);
      if (ended == notEnded) {
        buildChild();
        continue;
      }
      if (depth == 0) return finishRoot(ended);
      finishNormalElement(current);
      --depth;
      if (ended == ownEnd) nextToken();
      handOver(current);
    }
  }

 private:
  HTMLTokenizer &t;
  const bool facts;
  HTMLSink &sink;
  std::vector<OpenElement> stack;
  size_t depth = 0;
  OpenElement leaf;           // the void or raw element being built
  Attribute droppedPair;      // where pairs beyond the retained ones are read
  std::string content;        // the raw characters of the words
  // What the tables say of the current token, looked up once per token.
  const RawElement *tokenRaw = nullptr;
  bool tokenVoid = false;
  bool tokenSymbol = false;
  bool tokenEOF = false;

  OpenElement &open(size_t level) {
    if (stack.size() <= level) stack.resize(level + 1);
    return stack[level];
  }

  OpenElement &parentOf() { return stack[depth]; }

  // The next byte, or -1 at the end. A carriage return directly before a line
  // feed is dropped, so that CRLF line ends read as line feeds.
  int readHTMLChar() {
    if (t.at == t.end) return -1;
    int c = *t.at++;
    if (c == '\r' && t.at != t.end && *t.at == '\n') c = *t.at++;
    return c;
  }

  void advance() { t.curChar = readHTMLChar(); }

  void skipWhite() {
    while (isWhite(t.curChar)) advance();
  }

  // A word runs to white space, ">", "=" or the end; the stopping character
  // stays in curChar. A word longer than the room leaves its rest to be read as
  // the next word.
  void getWord(std::string &word, bool lowerCase) {
    word.clear();
    for (int c = t.curChar; c != -1 && !isWhite(c) && c != '>' && c != '=' && word.size() < wordRoom;
         c = t.curChar) {
      advance();
      if (c == '|' && !earlierBuild) continue;
      word += lowerCase ? lowered(c) : static_cast<char>(c);
    }
  }

  // Called on the opening double quote; the stopping character (normally the
  // closing quote) stays in curChar, unconsumed.
  void getString(std::string &value) {
    value.clear();
    advance();
    for (int c = t.curChar; c != -1 && c != '"' && (earlierBuild || c != '<'); c = t.curChar) {
      advance();
      if (c == '|' && !earlierBuild) continue;
      if (value.size() < wordRoom) value += static_cast<char>(c);
    }
  }

  void getToken() {
    t.closingTag = false;
    tokenEOF = false;
    skipWhite();
    if (t.curChar == -1) {
      t.atEOF = true;
      t.tagName = "EOF";
      tokenEOF = true;
      tokenRaw = nullptr;
      tokenVoid = false;
      tokenSymbol = true;
      return;
    }
    if (t.curChar != '<') {
      t.tagName = "text";
      tokenRaw = textRow;
      tokenVoid = false;
      tokenSymbol = true;
      return;
    }
    advance();
    if (t.curChar == '/') {
      t.closingTag = true;
      advance();
    }
    getWord(t.tagName, true);
    if (t.tagName == std::string_view("!--")) t.tagName = "comment";
    tokenRaw = rawIndex(t.tagName);
    tokenVoid = !tokenRaw && isVoidTag(t.tagName);
    tokenSymbol = isRuleSymbol(t.tagName);
  }

  // Steps past the ">" that ends a tag.
  void nextToken() {
    skipWhite();
    advance();
    getToken();
  }

  // Reads the pairs of a tag into the element's attributes. The closing quote
  // of a quoted value is read as a name of its own with an empty value: such a
  // pair produces nothing but takes a place.
  void getAttributes(OpenElement &element) {
    element.attributeCount = 0;
    skipWhite();
    while (t.curChar != '>' && t.curChar != -1) {
      if (pairsEndTheTag && element.attributeCount == retainedPairs) break;
      Attribute *pair = &droppedPair;
      if (element.attributeCount < retainedPairs) {
        if (element.attributes.size() <= element.attributeCount) element.attributes.resize(element.attributeCount + 1);
        pair = &element.attributes[element.attributeCount++];
      }
      getWord(pair->name, true);
      skipWhite();
      pair->value.clear();
      if (t.curChar == '=') {
        advance();
        skipWhite();
        if (t.curChar == '"')
          getString(pair->value);
        else
          getWord(pair->value, false);
      }
      skipWhite();
    }
  }

  int elementEnds(const OpenElement &parent) {
    if (tokenEOF) return fileEnd;
    if (t.closingTag && t.tagName == parent.tagName) return ownEnd;
    if (const ImpliedEnd *row = parent.impliedEnd)
      return inWordList(t.tagName, t.closingTag ? row->closingTags : row->openingTags);
    return notEnded;
  }

  // Names an element after its tag and the running number.
  void nameElement(OpenElement &element, bool tagIsSymbol) {
    element.name = element.tagName;
    element.name += std::to_string(t.tagNum);
    // The counter wraps at the end of its range instead of overflowing.
    t.tagNum = static_cast<int>(static_cast<std::uint32_t>(t.tagNum) + 1u);
    element.named = tagIsSymbol && (!mayReadAsNumber(element.name) || isRuleSymbol(element.name));
  }

  void outputHead(const OpenElement &element) {
    std::string &out = t.outText;
    out += '(';
    out += facts ? element.tagName : element.name;
    add(out, " of ");
    out += facts ? element.name : element.tagName;
    out += ' ';
  }

  // The parent element below the given level; nothing at the top level or when
  // the parent's name can stand in no text.
  void outputParent(size_t parentLevel, bool normal) {
    if (parentLevel == 0) return;
    const OpenElement &parent = stack[parentLevel];
    if (!parent.named) return;
    std::string &out = t.outText;
    if (facts) {
      add(out, " parent ");
      out += parent.name;
      if (normal)
        add(out, "  ");
      else
        out += ' ';
    } else {
      add(out, "(parent [");
      out += parent.name;
      add(out, "]) ");
    }
  }

  void outputAttributes(const OpenElement &element) {
    std::string &out = t.outText;
    for (size_t i = 0; i < element.attributeCount; ++i) {
      const Attribute &pair = element.attributes[i];
      if (pair.value.empty() || !isRuleSymbol(pair.name)) continue;
      content.clear();
      for (char c : pair.value) appendContent(content, static_cast<unsigned char>(c));
      if (facts) {
        out += ' ';
        out += pair.name;
        out += ' ';
        out += quoteFactValue(content);
        out += " end ";
      } else {
        // "(hname" takes its value with no blank between, as the instance text
        // always had it; the engine reads both forms alike.
        out += pair.name == "name" ? "(hname" : "(" + pair.name + " ";
        out += quoteFactValue(content);
        out += ") ";
      }
    }
  }

  void outputChildren(const OpenElement &element) {
    std::string &out = t.outText;
    if (facts) {
      add(out, " children");
      for (size_t i = 0; i < element.childCount; ++i) {
        out += ' ';
        out += element.children[i];
      }
      add(out, " enchildren ");
    } else {
      add(out, "(children");
      for (size_t i = 0; i < element.childCount; ++i) {
        add(out, " [");
        out += element.children[i];
        out += ']';
      }
      add(out, ") ");
    }
  }

  void outputEnd() { add(t.outText, ") "); }

  // Reads raw content through a window as long as the end string, so that the
  // end string is found wherever it starts; curChar is the window's last
  // character. The characters of the end string are not part of the words.
  void produceWords(std::string_view endString) {
    const size_t n = endString.size();
    int window[longestEndString];
    window[0] = t.curChar;
    for (size_t i = 1; i < n; ++i) window[i] = readHTMLChar();
    t.curChar = window[n - 1];
    t.atEOF = t.curChar == -1;
    t.outText += facts ? " words " : "(words ";
    // The length the text would have with the words so far, escaped and after
    // the opening quote; the stop and the cap are measured on it.
    size_t projected = t.outText.size() + 1;
    bool capped = false;
    content.clear();
    auto atEnd = [&] {
      for (size_t i = 0; i < n; ++i)
        if (window[i] != static_cast<unsigned char>(endString[i])) return false;
      return true;
    };
    while (!t.atEOF && !atEnd()) {
      if (!facts || projected < factWordsCap) {
        appendContent(content, window[0]);
        projected += escapedSize(window[0]);
      }
      for (size_t i = 1; i < n; ++i) window[i - 1] = window[i];
      window[n - 1] = readHTMLChar();
      t.curChar = window[n - 1];
      t.atEOF = t.curChar == -1;
      if (facts) {
        if (projected >= factWordsCap) capped = true;
      } else if (projected > instanceWordsStop) {
        break;
      }
    }
    t.outText += quoteFactValue(content);
    t.outText += facts ? (capped ? ")" : " ") : ") ";
  }

  void buildChild() {
    if (const RawElement *raw = tokenRaw) {
      rawElement(raw->endString);
    } else if (tokenVoid) {
      voidElement();
    } else {
      // A normal element: its children are read before its text is built.
      OpenElement &element = open(++depth);
      element.tagName = t.tagName;
      element.childCount = 0;
      element.impliedEnd = impliedEndRow(element.tagName);
      nameElement(element, tokenSymbol);
      getAttributes(element);
      nextToken();
      return;
    }
    handOver(leaf);
  }

  void voidElement() {
    leaf.tagName = t.tagName;
    nameElement(leaf, tokenSymbol);
    getAttributes(leaf);
    outputHead(leaf);
    outputParent(depth, false);
    outputAttributes(leaf);
    outputEnd();
    nextToken();
  }

  void rawElement(std::string_view endString) {
    leaf.tagName = t.tagName;
    leaf.attributeCount = 0;
    nameElement(leaf, tokenSymbol);
    outputHead(leaf);
    outputParent(depth, false);
    if (tokenRaw == &rawTable[0]) {
      getAttributes(leaf);
      // The first token of the content: a text leaves curChar on its first
      // non-blank character, a tag is read as a tag.
      nextToken();
    }
    produceWords(endString);
    outputAttributes(leaf);
    outputEnd();
    if (tokenRaw != textRow) advance();
    getToken();
  }

  void finishNormalElement(const OpenElement &element) {
    outputHead(element);
    outputParent(depth - 1, true);
    outputAttributes(element);
    outputChildren(element);
    outputEnd();
  }

  // Lists a finished child in its parent and hands its text over; an element
  // whose name can stand in no text is neither listed nor handed over.
  void handOver(const OpenElement &child) {
    if (child.named) {
      OpenElement &parent = parentOf();
      if (parent.childCount < listedChildren) {
        if (parent.children.size() <= parent.childCount) parent.children.resize(parent.childCount + 1);
        parent.children[parent.childCount++] = child.name;
      }
      if (!facts) t.outText += '\n';
      sink.element(t.outText);
    }
    t.outText.clear();
  }

  int finishRoot(int ended) {
    OpenElement &root = stack[0];
    // The root's name is not used, but it takes a number like every element.
    leaf.tagName = "HTML-Document";
    nameElement(leaf, true);
    t.outText += facts ? "(HTML-Document of root " : "(root of HTML-Document ";
    outputChildren(root);
    outputEnd();
    sink.root(t.outText);
    return ended;
  }
};

}  // namespace

// A plain symbol of the fact-text helpers (which the engine's reader reads back
// as itself) that is no number and holds no bracket: the instance form writes
// names in brackets.
bool isRuleSymbol(const std::string &text) {
  if (!isPlainSymbol(text)) return false;
  for (char c : text)
    if (c == '[' || c == ']') return false;
  return !readsAsNumber(text);
}

int readHTMLDocument(const std::string &document, HTMLForm form, HTMLSink &sink) {
  htmlTokenizer.at = reinterpret_cast<const unsigned char *>(document.data());
  htmlTokenizer.end = htmlTokenizer.at + document.size();
  Reader reader(htmlTokenizer, form, sink);
  int ended = reader.read();
  htmlTokenizer.at = htmlTokenizer.end = nullptr;
  return ended;
}
