#pragma once
// The domain dictionary: the name, key fields and fields of every known domain.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

struct DomainInfo {
  std::string name;
  std::vector<int> key_fields;  // the fields that identify one record
  std::vector<int> fields;      // all fields of the domain, in table order
};

// (id, entry) pairs in ascending id order.
using DomainTable = std::vector<std::pair<int, DomainInfo>>;

// A new dictionary of the 26 known domains.
std::unique_ptr<DomainTable> build_domain_table();

// The process-wide dictionary, built once on first use.
const DomainTable& domain_table();

// The domain's entry / name. Throw std::runtime_error
// "Cannot find name for domain <id>" for an unknown id.
const DomainInfo& domain_info(int domain);
const std::string& domain_name(int domain);

}  // namespace qv
