// Simple MAPI as the program and its mail provider speak it: the records, flags,
// result codes and entry points of the mail interface. The provider module
// ("MAPI32.DLL", beside the program) exports the entry points with C linkage;
// the program finds them by name at run time and never links the module.
#ifndef KESTRELON_PLATFORM_MAPI_MAPI_H
#define KESTRELON_PLATFORM_MAPI_MAPI_H

#include <cstdint>

extern "C" {

typedef uint32_t ULONG;
typedef uint32_t FLAGS;
typedef uintptr_t ULONG_PTR;
// A session handle: 0 is never a session.
typedef uint32_t LHANDLE;
typedef LHANDLE *LPLHANDLE;
typedef char *LPSTR;

// One attachment: the file that holds it and the name it had in the message.
struct MapiFileDesc {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;
  LPSTR lpszPathName;
  LPSTR lpszFileName;
  void *lpFileType;
};

// A sender or recipient.
struct MapiRecipDesc {
  ULONG ulReserved;
  ULONG ulRecipClass;
  LPSTR lpszName;
  LPSTR lpszAddress;
  ULONG ulEIDSize;
  void *lpEntryID;
};

struct MapiMessage {
  ULONG ulReserved;
  LPSTR lpszSubject;
  LPSTR lpszNoteText;
  LPSTR lpszMessageType;
  LPSTR lpszDateReceived;  // "YYYY/MM/DD HH:MM"
  LPSTR lpszConversationID;
  FLAGS flFlags;
  MapiRecipDesc *lpOriginator;
  ULONG nRecipCount;
  MapiRecipDesc *lpRecips;
  ULONG nFileCount;
  MapiFileDesc *lpFiles;
};

// Recipient classes.
constexpr ULONG MAPI_ORIG = 0;
constexpr ULONG MAPI_TO = 1;
constexpr ULONG MAPI_CC = 2;
constexpr ULONG MAPI_BCC = 3;

// Flags.
constexpr FLAGS MAPI_LOGON_UI = 0x1;
constexpr FLAGS MAPI_NEW_SESSION = 0x2;
constexpr FLAGS MAPI_DIALOG = 0x8;
constexpr FLAGS MAPI_UNREAD_ONLY = 0x20;
constexpr FLAGS MAPI_ENVELOPE_ONLY = 0x40;
constexpr FLAGS MAPI_PEEK = 0x80;
constexpr FLAGS MAPI_BODY_AS_FILE = 0x200;
constexpr FLAGS MAPI_SUPPRESS_ATTACH = 0x800;
constexpr FLAGS MAPI_LONG_MSGID = 0x4000;
constexpr FLAGS MAPI_UNREAD = 0x1;  // a message's own flag

// Result codes.
constexpr ULONG SUCCESS_SUCCESS = 0;
constexpr ULONG MAPI_USER_ABORT = 1;
constexpr ULONG MAPI_E_FAILURE = 2;
constexpr ULONG MAPI_E_LOGIN_FAILURE = 3;
constexpr ULONG MAPI_E_DISK_FULL = 4;
constexpr ULONG MAPI_E_INSUFFICIENT_MEMORY = 5;
constexpr ULONG MAPI_E_ACCESS_DENIED = 6;
constexpr ULONG MAPI_E_TOO_MANY_SESSIONS = 8;
constexpr ULONG MAPI_E_TOO_MANY_FILES = 9;
constexpr ULONG MAPI_E_TOO_MANY_RECIPIENTS = 10;
constexpr ULONG MAPI_E_ATTACHMENT_NOT_FOUND = 11;
constexpr ULONG MAPI_E_ATTACHMENT_OPEN_FAILURE = 12;
constexpr ULONG MAPI_E_ATTACHMENT_WRITE_FAILURE = 13;
constexpr ULONG MAPI_E_UNKNOWN_RECIPIENT = 14;
constexpr ULONG MAPI_E_BAD_RECIPTYPE = 15;
constexpr ULONG MAPI_E_NO_MESSAGES = 16;
constexpr ULONG MAPI_E_INVALID_MESSAGE = 17;
constexpr ULONG MAPI_E_TEXT_TOO_LARGE = 18;
constexpr ULONG MAPI_E_INVALID_SESSION = 19;
constexpr ULONG MAPI_E_TYPE_NOT_SUPPORTED = 20;
constexpr ULONG MAPI_E_AMBIGUOUS_RECIPIENT = 21;
constexpr ULONG MAPI_E_MESSAGE_IN_USE = 22;
constexpr ULONG MAPI_E_NETWORK_FAILURE = 23;
constexpr ULONG MAPI_E_INVALID_EDITFIELDS = 24;
constexpr ULONG MAPI_E_INVALID_RECIPS = 25;
constexpr ULONG MAPI_E_NOT_SUPPORTED = 26;
// This provider's own codes, beyond Simple MAPI's, for what a send through a mail
// server can meet: the server took the whole message and refused it, or it did
// not answer within the settings file's time-outs.
constexpr ULONG MAPI_E_MESSAGE_REFUSED = 0x100;
constexpr ULONG MAPI_E_TIMED_OUT = 0x101;

// A message identifier of MAPI_LONG_MSGID form fits in 512 bytes with its end.
constexpr unsigned MAPI_MESSAGE_ID_ROOM = 512;

// The entry points, as the program calls them.
typedef ULONG (*LPMAPILOGON)(ULONG_PTR ulUIParam, LPSTR lpszProfileName, LPSTR lpszPassword, FLAGS flFlags,
                             ULONG ulReserved, LPLHANDLE lplhSession);
typedef ULONG (*LPMAPILOGOFF)(LHANDLE lhSession, ULONG_PTR ulUIParam, FLAGS flFlags, ULONG ulReserved);
typedef ULONG (*LPMAPISENDMAIL)(LHANDLE lhSession, ULONG_PTR ulUIParam, MapiMessage *lpMessage, FLAGS flFlags,
                                ULONG ulReserved);
typedef ULONG (*LPMAPISENDDOCUMENTS)(ULONG_PTR ulUIParam, LPSTR lpszDelimChar, LPSTR lpszFilePaths,
                                     LPSTR lpszFileNames, ULONG ulReserved);
typedef ULONG (*LPMAPIFINDNEXT)(LHANDLE lhSession, ULONG_PTR ulUIParam, LPSTR lpszMessageType,
                                LPSTR lpszSeedMessageID, FLAGS flFlags, ULONG ulReserved, LPSTR lpszMessageID);
typedef ULONG (*LPMAPIREADMAIL)(LHANDLE lhSession, ULONG_PTR ulUIParam, LPSTR lpszMessageID, FLAGS flFlags,
                                ULONG ulReserved, MapiMessage **lppMessage);
typedef ULONG (*LPMAPISAVEMAIL)(LHANDLE lhSession, ULONG_PTR ulUIParam, MapiMessage *lpMessage, FLAGS flFlags,
                                ULONG ulReserved, LPSTR lpszMessageID);
typedef ULONG (*LPMAPIDELETEMAIL)(LHANDLE lhSession, ULONG_PTR ulUIParam, LPSTR lpszMessageID, FLAGS flFlags,
                                  ULONG ulReserved);
typedef ULONG (*LPMAPIFREEBUFFER)(void *pv);
typedef ULONG (*LPMAPIADDRESS)(LHANDLE lhSession, ULONG_PTR ulUIParam, LPSTR lpszCaption, ULONG nEditFields,
                               LPSTR lpszLabels, ULONG nRecips, MapiRecipDesc *lpRecips, FLAGS flFlags,
                               ULONG ulReserved, ULONG *lpnNewRecips, MapiRecipDesc **lppNewRecips);
typedef ULONG (*LPMAPIDETAILS)(LHANDLE lhSession, ULONG_PTR ulUIParam, MapiRecipDesc *lpRecip, FLAGS flFlags,
                               ULONG ulReserved);
typedef ULONG (*LPMAPIRESOLVENAME)(LHANDLE lhSession, ULONG_PTR ulUIParam, LPSTR lpszName, FLAGS flFlags,
                                   ULONG ulReserved, MapiRecipDesc **lppRecip);

}  // extern "C"

#endif
