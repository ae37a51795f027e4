// The request field list and the CGI form decoders.
#ifndef KESTRELON_HOST_REQUEST_H
#define KESTRELON_HOST_REQUEST_H

#include <cstdio>
#include <string>

struct FieldNode {
  std::string name;
  std::string value;
  FieldNode *next = nullptr;
};

struct FieldList {
  FieldNode *head = nullptr;
  FieldNode *tail = nullptr;
  FieldNode *cursor = nullptr;
  int count = 0;
};
extern FieldList fieldList;

// Decodes the CGI request into fieldList and returns the number of fields. Ends
// the process for a request that no web server would send (statuses 67, -101).
int readFormInput();

// Appends one field per field of a query string; returns count plus those added.
int doGetMethod(const char *query, int count);
// Appends one field per word of a form body read from stream, as much of it as
// the CONTENT_LENGTH text says (null or 0: nothing; negative: to the end).
int readFormBody(std::FILE *stream, const char *contentLength, int count);

void appendField(FieldNode *node);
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
void removeField(FieldNode *node);
void replaceField(FieldNode *replacement, FieldNode *old);
void cutAtLineEnd(std::string &text);
void trimBlanks(std::string &text);
void remoteIdentity(char *text, size_t room);

#endif
