// The request driver: one process, one request.
#ifndef KESTRELON_HOST_DRIVER_H
#define KESTRELON_HOST_DRIVER_H

// The control values taken from the request's control fields stand in the
// request's state (host/request.h).

// The request road: StartCLIPS starts the engine (the earlier build also its log
// router) and runs runRequest, which decodes the request, writes the header line,
// runs GenericCLIPS (control fields, rule file, request facts, rule run) and
// closes the page.
int StartCLIPS();
int runRequest();
int GenericCLIPS();

// The earlier build's router "log", into the file that StartLog opened.
void registerLogRouter();

#endif
