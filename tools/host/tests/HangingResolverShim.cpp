// A name resolver that the unload test preloads into zov-host (LD_PRELOAD):
// names ending in ".hang.test" hang, as a lookup whose name server never
// answers does, until the host calls zov_test_release_lookups; then they
// fail. Every other name goes on to the C library's getaddrinfo.
#include <dlfcn.h>
#include <netdb.h>
#include <pthread.h>

#include <cstring>

namespace {

pthread_mutex_t gMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t gChanged = PTHREAD_COND_INITIALIZER;
int gHanging = 0;
bool gReleased = false;

bool Hangs(const char* name) {
  const char* suffix = ".hang.test";
  const size_t n = name ? std::strlen(name) : 0, s = std::strlen(suffix);
  return n >= s && std::strcmp(name + n - s, suffix) == 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                                                       addrinfo** result) {
  if (!Hangs(node)) {
    using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real ? real(node, service, hints, result) : EAI_FAIL;
  }
  pthread_mutex_lock(&gMutex);
  ++gHanging;
  while (!gReleased) pthread_cond_wait(&gChanged, &gMutex);
  --gHanging;
  pthread_mutex_unlock(&gMutex);
  return EAI_NONAME;
}

// Lookups that hang now.
__attribute__((visibility("default"))) int zov_test_hanging_lookups() {
  pthread_mutex_lock(&gMutex);
  const int n = gHanging;
  pthread_mutex_unlock(&gMutex);
  return n;
}

// Every hung lookup returns, and none hangs from now on.
__attribute__((visibility("default"))) void zov_test_release_lookups() {
  pthread_mutex_lock(&gMutex);
  gReleased = true;
  pthread_cond_broadcast(&gChanged);
  pthread_mutex_unlock(&gMutex);
}

}  // extern "C"
