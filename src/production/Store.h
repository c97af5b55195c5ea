// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a production line keeps its serial numbers and its record of boards. A board's life:
// plan (check() says whether the store can take boards at all) -> begin(): its serial number is
// reserved and its "started" entry written, both durably, before any device command -> the chip
// is programmed -> finish(): its result entry. A number once reserved is never handed out again,
// whatever happens to the board.
//
// Two stores: the program folder (the default; the counter in the settings file under its lock,
// the entries appended whole to the --record file) and a PostgreSQL database shared by the PCs
// of a line (one transaction per reservation; results that cannot be delivered wait in a spool
// in the program folder and go out when the server answers again).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardo::production {

class RecordReader;
using Json = nlohmann::ordered_json;

inline constexpr const char* kDefaultPool = "default";

// What the "started" entry of a board names. `board` is the board's id, the key that joins its
// started and result entries (newBoardId()).
struct BoardStart {
  std::string board;
  std::string pool = kDefaultPool;
  int32_t station = 0;
  std::string port, device, host, operatorName, image, imageSha256;
  std::string time;         // UTC, ISO 8601 (utcTimeText())
  bool serialArea = false;  // the image has a serial-number area: a number is reserved for it
};

// The board's end: its result and the whole record line (the fields of --record).
struct BoardEnd {
  std::string board;
  std::string result;  // "pass", "fail" or "cancelled"
  std::string reason;  // why it did not pass; empty for a pass
  std::optional<int32_t> number;  // the serial number the board was given
  Json entry;          // the record line, an object
};

// A store's state for a plan, the programming dialog or `store status`.
struct PoolStatus {
  std::string pool;
  std::optional<int32_t> next;  // the number the next reservation takes; nullopt: not known
};

class Store {
 public:
  virtual ~Store() = default;

  // For plans and messages: "program folder /path/" or "PostgreSQL host=... dbname=..." (a
  // password never shows).
  virtual std::string name() const = 0;

  // Whether boards can be started at all: the record can be written, the server answers and
  // holds the schema. Empty when so, else why (a database names its host and database).
  virtual std::string check() = 0;

  // One durable step: when start.serialArea, the pool's next serial number is taken and left in
  // `number`; the board's "started" entry is written. Empty on success, else why (nothing was
  // reserved then and the board must not be touched). `unreachable` tells a store that cannot
  // be reached now (the caller waits for it as for a programmer) from a refusal.
  virtual std::string begin(const BoardStart& start, std::optional<int32_t>& number, bool& unreachable) = 0;

  // The result entry. Empty when it was written or is kept to be delivered later; else why
  // neither could be done.
  virtual std::string finish(const BoardEnd& end) = 0;

  // The chip of a started board was never touched: its number may be given back where the
  // store allows it (the program folder's counter does when no later number was taken; a
  // database never gives a number back). The board's result entry is written all the same.
  virtual void giveBack(int32_t number) = 0;

  // The next number of the pool (plans, the programming dialog).
  virtual PoolStatus pool() = 0;

  // Sets the pool's next number: upward only unless `force`. Empty on success, else why.
  virtual std::string setNext(int32_t number, bool force) = 0;

  // Feeds every entry of the record (the pool's, from `since` on when given: an ISO 8601 time)
  // to `reader`. Empty on success, else why the record could not be read.
  virtual std::string readEntries(const std::optional<std::string>& since, RecordReader& reader) = 0;
};

// A store for `conninfo` (a libpq connection string or URI; empty: the program folder) with its
// record file (the --record FILE, may be empty: the program folder keeps no record then) and
// serial pool. A database is not contacted here: check() does that.
std::unique_ptr<Store> openStore(const std::string& conninfo, const std::string& pool, const std::string& recordPath);

// The store named by --store, else by VARDO_STORE, else "" (the program folder).
std::string storeFromEnvironment(const std::optional<std::string>& option);

// `conninfo` with any password replaced by "***", for every text that may be shown or kept.
std::string maskedConninfo(const std::string& conninfo);

// A new board id: 32 lower-case hexadecimal digits from the system's random source.
std::string newBoardId();

// The current time in UTC, ISO 8601: "2024-03-05T09:05:07Z".
std::string utcTimeText();

// The host name of this PC.
std::string hostName();

// The eight-character serial text: station in two digits, number in six.
std::string serialText(int32_t station, int32_t number);

}  // namespace vardo::production
