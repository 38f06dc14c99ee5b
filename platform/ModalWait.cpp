#include "platform/ModalWait.h"

#include <atomic>

namespace Platform {
namespace {

thread_local ModalWaitService tService;
thread_local bool tServicing = false;
std::atomic<DialogOwnerResolver> gResolver{nullptr};

}  // namespace

ModalWaitService SetModalWaitService(ModalWaitService service) {
  ModalWaitService previous = std::move(tService);
  tService = std::move(service);
  return previous;
}

bool HasModalWaitService() { return static_cast<bool>(tService); }

void ServiceModalWait() {
  if (!tService || tServicing) return;
  tServicing = true;
  // A copy: the service may replace itself.
  ModalWaitService service = tService;
  try {
    service();
  } catch (...) {
    // A failing repaint must not end the wait for the box.
  }
  tServicing = false;
}

DialogOwnerResolver SetDialogOwnerResolver(DialogOwnerResolver resolver) { return gResolver.exchange(resolver); }

uint64_t ResolveDialogOwner(uint64_t window) {
  if (window == 0) return 0;
  const DialogOwnerResolver r = gResolver.load();
  return r ? r(window) : window;
}

}  // namespace Platform
