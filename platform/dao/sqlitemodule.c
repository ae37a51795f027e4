/* The SQLite module: SQLite's archive linked into a module of its own, which
   the DAO layer opens beside the programs when a rule opens the first
   database. Unlike the system's shared SQLite, it binds its calls into the C
   library lazily, so that opening it costs a few tens of thousands of
   instructions rather than a million. This file only gives the module a
   source; SQLite itself comes whole from the archive. */
int kestrelonSqliteModule = 1;
