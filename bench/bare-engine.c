/* The bare engine's cost of one request: create the environment, load the rule
   file, reset and run. The benchmark compares the program against this. */
#include <stdio.h>
#include <clips/clips.h>

int main(int argc, char **argv) {
  void *env = CreateEnvironment();
  if (argc < 2 || EnvLoad(env, argv[1]) != 1) return 1;
  EnvReset(env);
  EnvRun(env, -1);
  return 0;
}
