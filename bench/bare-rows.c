/* The bare engine's cost of asserting rows as facts: create the environment,
   load the rule file, reset, then assert every line of the fact file from its
   text. The rows benchmark compares the program against this. */
#include <stdio.h>
#include <string.h>
#include <clips/clips.h>

int main(int argc, char **argv) {
  char line[4096];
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
