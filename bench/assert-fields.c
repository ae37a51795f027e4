/* A bare embedding asserting the rows benchmark's record facts through the
   engine's C API, without reading them from text: create the environment, load
   the rule file, reset, then build and assert each fact field by field, run.
   argv: the rule file, the number of rows. The facts are those of the fact
   texts that bench/rows-to-facts writes: (record Rows i "customer i" i%97
   i/8 "note \"i%13\""), the price as the reader reads its "%e" text. */
#include <stdio.h>
#include <stdlib.h>
#include <clips/clips.h>
#include <clips/tmpltutl.h>

int main(int argc, char **argv) {
  void *env = CreateEnvironment();
  if (argc < 3 || EnvLoad(env, argv[1]) != 1) return 1;
  EnvReset(env);
  long rows = atol(argv[2]);
  void *record = EnvFindDeftemplate(env, "record");
  if (!record) record = CreateImpliedDeftemplate(env, (SYMBOL_HN *)EnvAddSymbol(env, "record"), TRUE);
  char text[64];
  for (long i = 1; i <= rows; ++i) {
    struct fact *fact = EnvCreateFact(env, record);
    void *fields = EnvCreateMultifield(env, 6);
    SetMFType(fields, 1, SYMBOL);
    SetMFValue(fields, 1, EnvAddSymbol(env, "Rows"));
    SetMFType(fields, 2, INTEGER);
    SetMFValue(fields, 2, EnvAddLong(env, i));
    snprintf(text, sizeof text, "customer %ld", i);
    SetMFType(fields, 3, STRING);
    SetMFValue(fields, 3, EnvAddSymbol(env, text));
    SetMFType(fields, 4, INTEGER);
    SetMFValue(fields, 4, EnvAddLong(env, i % 97));
    snprintf(text, sizeof text, "%e", i / 8.0);
    SetMFType(fields, 5, FLOAT);
    SetMFValue(fields, 5, EnvAddDouble(env, strtod(text, NULL)));
    snprintf(text, sizeof text, "note \"%ld\"", i % 13);
    SetMFType(fields, 6, STRING);
    SetMFValue(fields, 6, EnvAddSymbol(env, text));
    DATA_OBJECT slot;
    SetType(slot, MULTIFIELD);
    SetValue(slot, fields);
    SetDOBegin(slot, 1);
    SetDOEnd(slot, 6);
    EnvPutFactSlot(env, fact, NULL, &slot);
    if (!EnvAssert(env, fact)) return 2;
  }
  EnvRun(env, -1);
  return 0;
}
