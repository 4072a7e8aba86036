#include "peers/data_server/folder_domains.h"

#include <vector>

#include "lib_qv_protocol/wire/domain_dictionary.h"
#include "peers/data_server/data_server.h"

namespace peers {
namespace {

constexpr int kClassification = 115;

}  // namespace

void add_folder_domains(DataServer& server) {
  const qv::DomainInfo& categories = qv::domain_info(kChannelCategoryDomain);
  std::vector<int> category_fields = categories.fields;
  category_fields.push_back(kClassification);
  server.define_domain(kChannelCategoryDomain, categories.key_fields, category_fields);
  const qv::DomainInfo& brokers = qv::domain_info(kBrokerSettingDomain);
  server.define_domain(kBrokerSettingDomain, brokers.key_fields, brokers.fields);
  server.guard_by_user(kBrokerSettingDomain);
  const qv::DomainInfo& directory = qv::domain_info(kBrokerDirectoryDomain);
  server.define_domain(kBrokerDirectoryDomain, directory.key_fields, directory.fields);
}

void add_demo_broker_directory(DataServer& server) {
  const auto row = [&](const std::string& name, const std::string& link, long long flag) {
    server.upsert_record(kBrokerDirectoryDomain, {{250, name}, {251, link}, {252, flag}});
  };
  row("Lion City Securities", "https://trade.lioncity.example/login", 0x8);
  row("Straits Online", "https://straits-online.example/trade", 0x8 | 0x4);
  row("Harbour Brokers", "", 0);
}

void add_demo_categories(DataServer& server, const std::string& market_code) {
  const std::string suffix = "." + market_code;
  const auto row = [&](long long id, const std::string& name, const std::string& type,
                       const std::string& content, const std::string& classification) {
    DataRow r{{20, id}, {104, name}, {105, content}, {106, type}, {21, name}, {19, std::string()}};
    if (!classification.empty()) r.emplace_back(kClassification, classification);
    server.upsert_record(kChannelCategoryDomain, std::move(r));
  };
  row(1, "Sectors", "Category", "", "");
  row(2, "Banks", "SubCategory", "<D05" + suffix + "><O39" + suffix + "><U11" + suffix + ">", "");
  row(3, "Index members", "SubCategory", "<D05" + suffix + "><Z74" + suffix + ">", "SP500");
}

}  // namespace peers
