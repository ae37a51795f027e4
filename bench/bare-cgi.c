/* A bare CLIPS CGI program: the header line, then the engine loads the hello
   rules beside it, resets and runs, its "wclips" output going to standard
   output. The load benchmark serves it beside the program. */
#include <stdio.h>
#include <string.h>
#include <clips/clips.h>

static int isPage(void *env, const char *name) { (void)env; return strcmp(name, "wclips") == 0; }

static int printPage(void *env, const char *name, const char *text) {
  (void)env, (void)name;
  fputs(text, stdout);
  return 1;
}

int main(void) {
  void *env = CreateEnvironment();
  EnvAddRouter(env, "page", 10, isPage, printPage, NULL, NULL, NULL);
  fputs("Content-Type: text/html\n", stdout);
  if (EnvLoad(env, "hello.clp") != 1) return 1;
  EnvReset(env);
  EnvRun(env, -1);
  return 0;
}
