/*
 * Keeps a hub's book in a database file, so that a restarted hub goes on with its orders,
 * positions, passwords and counters. attach() ties the two together: it restores the kept book, or
 * saves the hub's present one when nothing is kept, and then has the hub pass its book to save()
 * after each change. Every save replaces the whole content of the tables. Without an open file,
 * load() finds nothing, and save() and attach() do nothing.
 */
#include "peers/trade_hub/trade_hub_store.h"

#include <utility>

#include "peers/kept_store/kept_file.h"

namespace peers {
namespace {

// The order of the columns matters: save() inserts by position, without naming them. A new column
// therefore needs its place here, in the insert and its binds, and in the select of load(). The
// primary key of hub_positions allows one row per account and symbol.
constexpr const char* kSchema =
    "CREATE TABLE hub_orders(position INTEGER PRIMARY KEY, user_id TEXT, account TEXT,"
    " cl_ord_id TEXT, order_id TEXT, symbol TEXT, security_id TEXT, security_desc TEXT,"
    " side TEXT, type TEXT, time_in_force TEXT, price TEXT, quantity INTEGER,"
    " filled INTEGER, status TEXT, last_quantity INTEGER, last_price TEXT);"
    "CREATE TABLE hub_positions(account TEXT, symbol TEXT, security_desc TEXT,"
    " bought INTEGER, sold INTEGER, bought_value REAL, sold_value REAL, last_price TEXT,"
    " PRIMARY KEY(account, symbol));"
    "CREATE TABLE hub_passwords(user_id TEXT PRIMARY KEY, password TEXT);"
    "CREATE TABLE hub_counters(name TEXT PRIMARY KEY, value INTEGER)";
constexpr std::int32_t kLayout = 2;

// The book's counters are unsigned and the table's integers signed; load() casts them back.
long long as_count(std::uint64_t value) { return static_cast<long long>(value); }

}  // namespace

TradeHubStore::TradeHubStore(const std::filesystem::path& file) {
  KeptFile::Opened opened = KeptFile::open(file, kSchema, kLayout);
  file_ = std::move(opened.file);
  problem_ = std::move(opened.problem);
}

TradeHubStore::~TradeHubStore() = default;

std::optional<TradeHubBook> TradeHubStore::load() {
  if (!file_) return std::nullopt;
  TradeHubBook book;
  // save() always writes both counters, so a file without counter rows has never held a book. A
  // book with counters but no orders still counts as kept, and comes back empty rather than as
  // nullopt.
  bool held = false;
  {
    KeptFile::Statement counters = file_->prepare("SELECT name, value FROM hub_counters");
    while (counters.step()) {
      held = true;
      const std::string name = counters.text(0);
      const auto value = static_cast<std::uint64_t>(counters.integer(1));
      if (name == "next_order") book.next_order = value;
      if (name == "next_exec") book.next_exec = value;
    }
  }
  if (!held) return std::nullopt;
  // Sorting by position gives the orders back in the sequence in which save() found them.
  KeptFile::Statement orders = file_->prepare(
      "SELECT user_id, account, cl_ord_id, order_id, symbol, security_id, security_desc, side,"
      " type, time_in_force, price, quantity, filled, status, last_quantity, last_price"
      " FROM hub_orders ORDER BY position");
  while (orders.step()) {
    TradeHubOrder o;
    o.user_id = orders.text(0);
    o.account = orders.text(1);
    o.cl_ord_id = orders.text(2);
    o.order_id = orders.text(3);
    o.symbol = orders.text(4);
    o.security_id = orders.text(5);
    o.security_desc = orders.text(6);
    o.side = orders.text(7);
    o.type = orders.text(8);
    o.time_in_force = orders.text(9);
    o.price = orders.text(10);
    o.quantity = orders.integer(11);
    o.filled = orders.integer(12);
    o.status = orders.text(13);
    o.last_quantity = orders.integer(14);
    o.last_price = orders.text(15);
    book.orders.push_back(std::move(o));
  }
  KeptFile::Statement positions = file_->prepare(
      "SELECT account, symbol, security_desc, bought, sold, bought_value, sold_value,"
      " last_price FROM hub_positions ORDER BY account, symbol");
  while (positions.step()) {
    TradeHubPosition p;
    p.account = positions.text(0);
    p.symbol = positions.text(1);
    p.security_desc = positions.text(2);
    p.bought = positions.integer(3);
    p.sold = positions.integer(4);
    // Accepts a value that comes back as an integer as well as one that comes back as a double;
    // anything else, such as null, counts as 0.
    const auto real = [&](int column) {
      const KeptValue value = positions.value(column);
      if (const auto* d = std::get_if<double>(&value)) return *d;
      if (const auto* n = std::get_if<long long>(&value)) return static_cast<double>(*n);
      return 0.0;
    };
    p.bought_value = real(5);
    p.sold_value = real(6);
    p.last_price = positions.text(7);
    book.positions.push_back(std::move(p));
  }
  KeptFile::Statement passwords =
      file_->prepare("SELECT user_id, password FROM hub_passwords ORDER BY user_id");
  while (passwords.step()) book.passwords.emplace_back(passwords.text(0), passwords.text(1));
  return book;
}

void TradeHubStore::save(const TradeHubBook& book) {
  if (!file_) return;
  // The deletes and the inserts share one transaction, so that a save which fails midway does not
  // leave the tables emptied or half filled.
  file_->transaction([&] {
    file_->exec("DELETE FROM hub_orders; DELETE FROM hub_positions; DELETE FROM hub_passwords;"
                " DELETE FROM hub_counters");
    KeptFile::Statement order = file_->prepare(
        "INSERT INTO hub_orders VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Numbers the rows 0, 1, 2 and so on in book order, the key load() sorts by.
    long long at = 0;
    for (const TradeHubOrder& o : book.orders) {
      order.bind(1, at++)
          .bind(2, o.user_id)
          .bind(3, o.account)
          .bind(4, o.cl_ord_id)
          .bind(5, o.order_id)
          .bind(6, o.symbol)
          .bind(7, o.security_id)
          .bind(8, o.security_desc)
          .bind(9, o.side)
          .bind(10, o.type)
          .bind(11, o.time_in_force)
          .bind(12, o.price)
          .bind(13, o.quantity)
          .bind(14, o.filled)
          .bind(15, o.status)
          .bind(16, o.last_quantity)
          .bind(17, o.last_price)
          .step();
      // The prepared statement serves every row, and has to be reset before it can be bound and
      // stepped again.
      order.reset();
    }
    KeptFile::Statement position =
        file_->prepare("INSERT INTO hub_positions VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    for (const TradeHubPosition& p : book.positions) {
      position.bind(1, p.account)
          .bind(2, p.symbol)
          .bind(3, p.security_desc)
          .bind(4, p.bought)
          .bind(5, p.sold)
          .bind(6, p.bought_value)
          .bind(7, p.sold_value)
          .bind(8, p.last_price)
          .step();
      position.reset();
    }
    KeptFile::Statement password = file_->prepare("INSERT INTO hub_passwords VALUES(?, ?)");
    for (const auto& [user, text] : book.passwords) {
      password.bind(1, user).bind(2, text).step();
      password.reset();
    }
    KeptFile::Statement counter = file_->prepare("INSERT INTO hub_counters VALUES(?, ?)");
    // Both counters are written even for an empty book, as load() takes their presence as the sign
    // of a kept one.
    counter.bind(1, std::string("next_order")).bind(2, as_count(book.next_order)).step();
    counter.reset();
    counter.bind(1, std::string("next_exec")).bind(2, as_count(book.next_exec)).step();
  });
}

// The callback holds a pointer to this store, so the store must outlive the hub's use of it. An
// error in the first load or save goes to the caller of attach().
void TradeHubStore::attach(TradeHub& hub, std::function<void(const std::string&)> report) {
  if (!file_) return;
  if (std::optional<TradeHubBook> kept = load()) {
    hub.restore(std::move(*kept));
  } else {
    save(hub.book());
  }
  // Set only after the restore, so that the book just read is in place before changes are written
  // over it.
  hub.keep_book([this, report = std::move(report)](const TradeHubBook& book) {
    try {
      save(book);
    } catch (const KeptFileError& e) {
      // A failed save is reported and goes no further, so the hub's network thread carries on; the
      // next change writes the whole book again. An empty report function drops the message.
      if (report) report("cannot keep the book in " + file_->path().string() + ": " + e.what());
    }
  });
}

}  // namespace peers
