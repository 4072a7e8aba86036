#include "peers/data_server/account_domains.h"

#include "lib_qv_protocol/wire/domain_dictionary.h"
#include "peers/data_server/data_server.h"

namespace peers {

void add_account_domains(DataServer& server) {
  constexpr int kFolderID = 247;
  for (int domain : {kAlertDomain, kAlertHistoryDomain, kFolderDomain, kTransactionDomain,
                     kTransactionGroupDomain}) {
    const qv::DomainInfo& info = qv::domain_info(domain);
    server.define_domain(domain, info.key_fields, info.fields);
  }
  for (int domain : {kAlertDomain, kAlertHistoryDomain, kFolderDomain, kTransactionDomain}) {
    server.guard_by_user(domain);
  }
  server.guard_by_folder(kTransactionGroupDomain, kFolderID, kFolderDomain);
}

}  // namespace peers
