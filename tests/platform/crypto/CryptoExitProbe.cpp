// A process whose thread is still ending in OpenSSL while the process exits. The thread
// uses OpenSSL, so it holds a record of its own there, and ends; glibc then runs OpenSSL's
// destructor of its thread-specific data, which the probe holds until the last exit handler
// runs, as a thread the scheduler left behind would be held. The process starts OpenSSL as
// the program does ("started") or by its first use ("plain"). OpenSSL allocates through the
// probe's functions, which know every block it holds: a block freed twice is counted and not
// given to free() again. Prints what it saw; exits 0 when the thread ended after the exit
// handlers and no block was freed twice, 3 when one was, 2 when it could not set up, 4 when
// the thread never reached its end, 5 when it never finished it.
#include "platform/crypto/CryptoLibrary.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_set>

namespace {

constexpr int kWaitSeconds = 30;

// The blocks OpenSSL holds. Made once, never freed: OpenSSL's frees may come after the
// statics are destroyed.
std::mutex g_blocksLock;
std::unordered_set<void *> *g_blocks = new std::unordered_set<void *>;
std::atomic<int> g_freedTwice{0};

void *allocate(size_t size, const char *, int)
{
    void *block = std::malloc(size);
    if (block) {
        const std::lock_guard<std::mutex> lock(g_blocksLock);
        g_blocks->insert(block);
    }
    return block;
}

// A block OpenSSL does not hold: counted, and kept from free().
bool forget(void *block, const char *file, int line)
{
    const std::lock_guard<std::mutex> lock(g_blocksLock);
    if (g_blocks->erase(block) == 1)
        return true;
    ++g_freedTwice;
    std::fprintf(stderr, "OpenSSL freed %p a second time (%s:%d)\n", block, file ? file : "?", line);
    return false;
}

void release(void *block, const char *file, int line);

void *reallocate(void *block, size_t size, const char *file, int line)
{
    if (size == 0) {
        release(block, file, line);
        return nullptr;
    }
    if (block && !forget(block, file, line))
        return nullptr;
    void *moved = std::realloc(block, size);
    const std::lock_guard<std::mutex> lock(g_blocksLock);
    g_blocks->insert(moved ? moved : block);
    return moved;
}

void release(void *block, const char *file, int line)
{
    if (block && forget(block, file, line))
        std::free(block);
}

sem_t g_inEnd;    // the thread is in OpenSSL's destructor of its data
sem_t g_released; // the last exit handler runs
pthread_t g_thread;
thread_local bool t_ending = false; // the probe's thread, past its function
void (*g_openSslEnd)(void *) = nullptr;

bool timedWait(sem_t *semaphore)
{
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += kWaitSeconds;
    while (sem_timedwait(semaphore, &deadline) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

void heldEnd(void *data)
{
    if (t_ending) {
        t_ending = false;
        sem_post(&g_inEnd);
        timedWait(&g_released);
    }
    g_openSslEnd(data);
}

void *useOpenSsl(void *)
{
    unsigned char bytes[32];
    size_t length = 0;
    unsigned char mac[EVP_MAX_MD_SIZE];
    const bool used = RAND_bytes(bytes, sizeof bytes) == 1
        && EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, bytes, 16, bytes + 16, 16, mac, sizeof mac, &length) != nullptr;
    if (!used)
        std::fprintf(stderr, "the thread could not use OpenSSL\n");
    t_ending = true;
    return nullptr;
}

// Registered before OpenSSL could register its own handler, so it runs after it.
void lastExitHandler()
{
    sem_post(&g_released);
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += kWaitSeconds;
    if (pthread_timedjoin_np(g_thread, nullptr, &deadline) != 0) {
        std::fprintf(stderr, "the thread did not finish its end\n");
        std::fflush(nullptr);
        _exit(5);
    }
    std::printf("thread ended after the exit handlers\n");
    if (g_freedTwice.load() > 0) {
        std::printf("%d blocks freed twice\n", g_freedTwice.load());
        std::fflush(nullptr);
        _exit(3);
    }
    std::printf("no block freed twice\n");
    std::fflush(nullptr);
}

} // namespace

// OpenSSL's destructor of a thread's data goes through heldEnd; every other key is made as asked.
extern "C" int pthread_key_create(pthread_key_t *key, void (*destructor)(void *))
{
    using Create = int (*)(pthread_key_t *, void (*)(void *));
    static const Create create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_key_create"));
    Dl_info info{};
    if (destructor && !g_openSslEnd && dladdr(reinterpret_cast<void *>(destructor), &info) != 0 && info.dli_fname
        && std::strstr(info.dli_fname, "libcrypto")) {
        g_openSslEnd = destructor;
        return create(key, heldEnd);
    }
    return create(key, destructor);
}

int main(int argc, char *argv[])
{
    if (argc != 2 || (std::strcmp(argv[1], "started") != 0 && std::strcmp(argv[1], "plain") != 0))
        return 2;
    if (CRYPTO_set_mem_functions(allocate, reallocate, release) != 1 || sem_init(&g_inEnd, 0, 0) != 0
        || sem_init(&g_released, 0, 0) != 0 || std::atexit(lastExitHandler) != 0)
        return 2;
    if (std::strcmp(argv[1], "started") == 0) {
        const QString failure = CryptoLibrary::startWithoutExitCleanup();
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "OpenSSL did not start: %s\n", qPrintable(failure));
            return 2;
        }
    }
    // The main thread holds a record too, as the program's does.
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1 || pthread_create(&g_thread, nullptr, useOpenSsl, nullptr) != 0)
        return 2;
    if (!g_openSslEnd || !timedWait(&g_inEnd)) {
        std::fprintf(stderr, "the thread never reached OpenSSL's end of its data\n");
        std::fflush(nullptr);
        _exit(4);
    }
    std::printf("thread held in OpenSSL's end of its data during the exit\n");
    std::fflush(nullptr);
    return 0;
}
