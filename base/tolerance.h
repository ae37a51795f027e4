// The engine's error tolerance switch, which the rules set through ReportErrors.
#ifndef KESTRELON_BASE_TOLERANCE_H
#define KESTRELON_BASE_TOLERANCE_H

// While non-zero (current build only), evaluation errors are still reported but
// no longer halt the rule run, and a fact text that does not parse asserts the
// initial fact instead (base/tolerance.cpp).
extern int tolerateErrors;

#endif
