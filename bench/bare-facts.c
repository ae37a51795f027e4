/* The bare engine's peak memory for a request of many fields: create the
   environment, load the rule file, reset, assert the facts that the request's
   fields give, run. argv: the rule file, the number of facts. The facts are
   those of bench/request-memory's body: (v "00000000000000001") and so on. */
#include <stdio.h>
#include <stdlib.h>
#include <clips/clips.h>

int main(int argc, char **argv) {
  void *env = CreateEnvironment();
  if (argc < 3 || EnvLoad(env, argv[1]) != 1) return 1;
  EnvReset(env);
  long count = atol(argv[2]);
  char fact[64];
  for (long i = 1; i <= count; ++i) {
    snprintf(fact, sizeof fact, "(v \"%017ld\")", i);
    EnvAssertString(env, fact);
  }
  EnvRun(env, -1);
  return 0;
}
