#include "core/CriticalSectionLock.h"

#include <new>

#include "platform/Mutex.h"

namespace Core {
namespace {
// Contended enters try this often before sleeping on the mutex.
constexpr unsigned kSpinCount = 1024;
}  // namespace

bool CriticalSectionLock::init() {
  auto* section = new (std::nothrow) Platform::RecursiveMutex();
  if (!section) return false;
  if (!section->init(kSpinCount)) {
    delete section;
    section_ = nullptr;
    return false;
  }
  section_ = section;
  return true;
}

void CriticalSectionLock::enter() {
  if (section_) section_->lock();
}

void CriticalSectionLock::leave() {
  if (section_) section_->unlock();
}

bool CriticalSectionLock::tryEnter() { return section_ && section_->tryLock(); }

void CriticalSectionLock::destroy() {
  if (!section_) return;
  section_->destroy();
  delete section_;
  section_ = nullptr;
}

}  // namespace Core
