// The registration hook: joins the rows that each subsystem folder offers and
// enters every rule-language name with the engine.
#include "host/registry.h"

#include <vector>

#include "data/data.h"
#include "base/base.h"
#include "host/host.h"
#include "html/html.h"
#include "image/image.h"
#include "mail/mail.h"
#include "net/net.h"
#include "page/page.h"

namespace {

// One line per subsystem folder; a new folder adds its face header above and its
// rows here.
RegistrationRows (*const folders[])() = {
    hostRows,
    pageRows,
    imageRows,
    dataRows,
    htmlRows,
    mailRows,
    netRows,
};

}  // namespace

const Registration *registrationTable(size_t &count) {
  static const std::vector<Registration> joined = [] {
    std::vector<Registration> all;
    for (auto folderRows : folders) {
      RegistrationRows rows = folderRows();
      all.insert(all.end(), rows.rows, rows.rows + rows.count);
    }
    return all;
  }();
  count = joined.size();
  return joined.data();
}

// Straight from each folder's rows: a request enters every name once, and a
// joined copy would only cost it time.
void UserFunctions() {
  for (auto folderRows : folders) {
    RegistrationRows rows = folderRows();
    for (const Registration *row = rows.rows; row != rows.rows + rows.count; ++row)
      engine::defineFunction(row->ruleName, row->letter, row->entry, row->functionName, row->tally);
  }
}
