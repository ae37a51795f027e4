// The request field list and the CGI form decoders.
#ifndef KESTRELON_HOST_REQUEST_H
#define KESTRELON_HOST_REQUEST_H

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// One submitted field. Name and value are zero-terminated texts owned by the
// node, kept together in one room (the name, a zero byte, the value, a zero
// byte), so that a field costs its text and a small constant: a body of many
// short fields must not cost many times its size.
struct FieldNode {
  FieldNode(std::string_view nameText, std::string_view valueText);
  ~FieldNode();
  FieldNode(const FieldNode &) = delete;
  FieldNode &operator=(const FieldNode &) = delete;

  char *name;
  char *value;
  FieldNode *next = nullptr;
};

struct FieldList {
  FieldNode *head = nullptr;
  FieldNode *tail = nullptr;
  FieldNode *cursor = nullptr;
  int count = 0;
};

// Everything one request holds: the field list, the control values taken from
// its control fields, the names of the environment facts asserted for it, and
// the rules' own log file. reset() releases the fields, closes the log file and
// restores every start value, so that a test can decode and run one request
// after another in one process.
struct RequestState {
  FieldList fieldList;
  std::string progName;
  bool progNameGiven = false;
  int numRules = -1;
  int suppressErrors = 0;
  // Copies of the names, not views into the process environment, which a
  // library's setenv may move while the request runs.
  std::vector<std::string> environmentFactNames;
  // Whether the engine refused or the request left out any environment fact.
  bool environmentFactRefused = false;
  // The file that StartLog opened last (a descriptor that appends, -1 while
  // none is open), which the router "log" writes to, and what was printed to it
  // since the last line end.
  int startLogFile = -1;
  std::string startLogPending;

  void reset();
};
extern RequestState request;

// Writes what waits for its line end into the rules' own log file and closes it.
void closeStartLog();

// The integer value of a text as atoi reads it (leading white space, a sign,
// then digits up to the first other character; no digits at all: 0), held to
// the range [low, high] instead of overflowing.
long readNumber(const char *text, long low, long high);

// Decodes the CGI request into request.fieldList and returns the number of fields. Ends
// the process for a request that no web server would send (statuses 67, -101).
int readFormInput();

// Appends one field per field of a query string; returns count plus those added.
int doGetMethod(const char *query, int count);
// Appends one field per word of a form body read from stream, as much of it as
// the CONTENT_LENGTH text says (null or 0: nothing; negative: to the end).
int readFormBody(std::FILE *stream, const char *contentLength, int count);

void appendField(FieldNode *node);
// Releases every field and leaves the list empty with a count of 0.
void freeFieldList();

// Reads up to the stop character (consumed, not kept), the end of the stream, or
// until the remaining count reaches 0 (the character just read is kept then).
std::string readWord(std::FILE *stream, char stop, long &remaining);
// Returns the part before the first stop character and leaves what followed it
// in text; returns false (and leaves text alone) when text is empty.
bool splitWord(std::string &text, char stop, std::string &before);
// Each "%" and the two characters after it become one byte; a "%" with fewer
// than two characters after it stays as it is. A decoded zero byte ends the text.
void decodePercents(std::string &text);
unsigned char hexPairValue(char first, char second);
void plusToBlank(std::string &text);

// Routines kept for callers to come; nothing in the request road uses them.
// removeField leaves the head in place; replaceField takes the head's place too.
void removeField(FieldNode *node);
void replaceField(FieldNode *replacement, FieldNode *old);
void cutAtLineEnd(std::string &text);
void trimBlanks(std::string &text);
void remoteIdentity(char *text, size_t room);

#endif
