// The registration hook: joins the rows that each subsystem folder offers and
// enters every rule-language name with the engine.
#include "host/registry.h"

#include <vector>

#include "data/data.h"
#include "host/host.h"
#include "image/image.h"
#include "page/page.h"

namespace {

// One line per subsystem folder; a new folder adds its face header above and its
// rows here.
RegistrationRows (*const folders[])() = {
    hostRows,
    pageRows,
    imageRows,
    dataRows,
};

const std::vector<Registration> &joinedRows() {
  static const std::vector<Registration> joined = [] {
    std::vector<Registration> all;
    for (auto folderRows : folders) {
      RegistrationRows rows = folderRows();
      all.insert(all.end(), rows.rows, rows.rows + rows.count);
    }
    return all;
  }();
  return joined;
}

}  // namespace

const Registration *registrationTable(size_t &count) {
  const std::vector<Registration> &rows = joinedRows();
  count = rows.size();
  return rows.data();
}

void registry::reportEscaped(const char *what) {
  wr_log(std::string("A rule-callable function failed: ") + what);
}

void UserFunctions() {
  for (const Registration &row : joinedRows())
    engine::defineFunction(row.ruleName, row.letter, row.entry, row.functionName);
}
