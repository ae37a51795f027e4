/* The bare engine asserting fact texts: create the environment, load the rule
   file, reset, then assert every line of the fact file as a fact text. The
   row benchmarks compare the program's row functions against this. */
#include <stdio.h>
#include <string.h>
#include <clips/clips.h>

int main(int argc, char **argv) {
  static char line[65536];
  void *env = CreateEnvironment();
  if (argc < 3 || EnvLoad(env, argv[1]) != 1) return 1;
  EnvReset(env);
  FILE *facts = fopen(argv[2], "r");
  if (!facts) return 1;
  while (fgets(line, sizeof line, facts)) {
    line[strcspn(line, "\n")] = '\0';
    if (!EnvAssertString(env, line)) return 2;
  }
  fclose(facts);
  EnvRun(env, -1);
  return 0;
}
