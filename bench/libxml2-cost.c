/* libxml2's HTML parser on a document, for comparison with the HTML reader:
   bench/html-import counts the instructions inside htmlReadMemory. */
#include <stdio.h>
#include <stdlib.h>

#include <libxml/HTMLparser.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: libxml2-cost FILE\n");
    return 2;
  }
  FILE *file = fopen(argv[1], "rb");
  if (!file) return 1;
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  char *document = malloc((size_t)size + 1);
  if (!document || fread(document, 1, (size_t)size, file) != (size_t)size) return 1;
  fclose(file);
  htmlDocPtr tree = htmlReadMemory(document, (int)size, argv[1], NULL,
                                   HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  printf("%s\n", tree ? "parsed" : "not parsed");
  xmlFreeDoc(tree);
  free(document);
  return 0;
}
