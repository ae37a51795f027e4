// The one writer to standard output: the engine's page router, the functions
// that copy bytes to the page directly and the program's own last words all
// write through it, so that the header block always knows whether a line is
// open.
#ifndef KESTRELON_BASE_WRITER_H
#define KESTRELON_BASE_WRITER_H

#include <cstddef>

// Sets the function told of every write before it is made (the page's header
// writer keeps its line state with it); until it is set nobody is told. When
// it answers true, a line end is written before the text: the one writer ends
// a line that must not run on into the text (a cookie's header line).
void watchOutput(bool (*written)(const char *text, size_t length));

// Writes bytes on standard output and flushes them, so that the text stays at
// the point of the call also when the process later ends early with an exit code.
void writeDirect(const char *data, size_t length);

#endif
