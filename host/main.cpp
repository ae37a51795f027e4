// The program's entry: what the framework's start does.
#include "platform/app/app.h"

int main() { return AfxWinMain(); }
