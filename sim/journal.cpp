/*
 * Entries are numbered from m_first. Append drops the older half at kLimit and advances m_first,
 * and Clear moves it past every entry, so a number never refers to a different entry.
 */
#include "journal.h"

namespace zvcsim {

uint64_t Journal::Append(const ZVCSimJournalEntry& entry) {
  if (m_entries.size() >= kLimit) {
    // Past the limit the older half goes.
    m_entries.erase(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(kLimit / 2));
    m_first += kLimit / 2;
  }
  m_entries.push_back(entry);
  return m_first + m_entries.size() - 1;
}

ZVCSimJournalEntry* Journal::Find(uint64_t number) {
  // Numbers below m_first were dropped; numbers past the end were never given.
  if (number < m_first || number - m_first >= m_entries.size()) return nullptr;
  return &m_entries[static_cast<size_t>(number - m_first)];
}

void Journal::Clear() {
  m_first += m_entries.size();
  m_entries.clear();
}

}  // namespace zvcsim
