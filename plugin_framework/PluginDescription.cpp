/*
 * Keeps heap copies of plug-in descriptions in a growing array of pointers. Copying clears the
 * target and adds each element anew, while moving hands over the array and leaves the source
 * without one. Such a list stays usable, because add allocates again.
 */
#include "plugin_framework/PluginDescription.h"

#include <utility>

PluginDescriptionList::PluginDescriptionList()
    : items(new PluginDescription*[kGrowth]()), count(0), capacity(kGrowth) {}

// Delegating first gives assign initialised members to clear.
PluginDescriptionList::PluginDescriptionList(const PluginDescriptionList& other) : PluginDescriptionList() {
  assign(other);
}

PluginDescriptionList::PluginDescriptionList(PluginDescriptionList&& other) noexcept
    : items(std::exchange(other.items, nullptr)),
      count(std::exchange(other.count, 0)),
      capacity(std::exchange(other.capacity, 0)) {}

PluginDescriptionList& PluginDescriptionList::operator=(const PluginDescriptionList& other) {
  if (this != &other) assign(other);
  return *this;
}

PluginDescriptionList& PluginDescriptionList::operator=(PluginDescriptionList&& other) noexcept {
  if (this != &other) {
    clear();
    items = std::exchange(other.items, nullptr);
    count = std::exchange(other.count, 0);
    capacity = std::exchange(other.capacity, 0);
  }
  return *this;
}

PluginDescriptionList::~PluginDescriptionList() { clear(); }

void PluginDescriptionList::add(const PluginDescription& description) {
  // Also true at 0 of 0 after clear, giving 5 slots; a sixth add grows 5 to 10. Only pointers
  // move, so results of get survive growth.
  if (count >= capacity) {
    const int32_t grown = capacity + kGrowth;
    PluginDescription** slots = new PluginDescription*[grown]();
    for (int32_t i = 0; i < count; ++i) slots[i] = items[i];
    delete[] items;
    items = slots;
    capacity = grown;
  }
  items[count] = new PluginDescription(description);
  // Counted last, so a throwing allocation leaves count covering filled slots only.
  ++count;
}

PluginDescription* PluginDescriptionList::get(int32_t index) const {
  if (index < 0 || index >= count) return nullptr;
  return items[index];
}

void PluginDescriptionList::assign(const PluginDescriptionList& other) {
  // Otherwise clear would delete the elements about to be copied.
  if (this == &other) return;
  clear();
  for (int32_t i = 0; i < other.count; ++i) add(*other.items[i]);
}

void PluginDescriptionList::clear() {
  for (int32_t i = 0; i < count; ++i) delete items[i];
  delete[] items;
  items = nullptr;
  count = 0;
  capacity = 0;
}
