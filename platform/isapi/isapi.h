// The web server extension's control block: what a server hands an extension
// for one request. Only the members that this program reads are declared; the
// body reader is a callback of the server.
#ifndef KESTRELON_PLATFORM_ISAPI_ISAPI_H
#define KESTRELON_PLATFORM_ISAPI_ISAPI_H

#include <cstdint>

using DWORD = std::uint32_t;
using HCONN = void *;

// Reads up to *size body bytes into buffer; on return *size holds the count
// read. Returns non-zero on success; a success with *size 0 means no more bytes.
using ReadClientFunction = int (*)(HCONN connection, void *buffer, DWORD *size);

struct EXTENSION_CONTROL_BLOCK {
  HCONN ConnID;                // the server's handle of this request's connection
  const char *lpszMethod;      // "GET", "POST", ...
  const char *lpszQueryString; // the query string, without "?"
  DWORD cbTotalBytes;          // size of the whole body
  DWORD cbAvailable;           // body bytes delivered with the block, at lpbData
  const unsigned char *lpbData;
  ReadClientFunction ReadClient;
};

#endif
