// The driver's journal: every call in order, bounded so a long-running
// application does not grow it without end. Entries keep a stable number,
// so a read that completes later can fill in its outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "ZVCSim.h"

namespace zvcsim {

class Journal {
 public:
  // Appends an entry and answers its number.
  uint64_t Append(const ZVCSimJournalEntry& entry);
  // The entry with that number, or null once it was dropped or cleared.
  ZVCSimJournalEntry* Find(uint64_t number);

  size_t Count() const { return m_entries.size(); }
  // Entry i of those kept (0 = oldest).
  const ZVCSimJournalEntry& At(size_t i) const { return m_entries[i]; }
  void Clear();

 private:
  static constexpr size_t kLimit = size_t{1} << 16;  // about 6 MiB of entries
  std::deque<ZVCSimJournalEntry> m_entries;
  uint64_t m_first = 0;  // number of m_entries.front()
};

}  // namespace zvcsim
