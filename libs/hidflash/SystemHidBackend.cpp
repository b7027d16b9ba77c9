// The shipped backend: the system's hidapi (hidraw), opened at run time with local binding.
// Linked the normal way, its functions would be shadowed by this library's exports of the
// same names, so the library's forwarding calls would land on themselves.

#include "HidBackend.h"
#include "HidrawNode.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>

namespace hidflash {
namespace {

constexpr const char *kLibrary = "libhidapi-hidraw.so.0";

// The extra descriptor of each open device's node, for the waits of writeWithin and the
// output report length; hidapi keeps its own descriptor to itself.
struct Node
{
    int fd = -1;
    int outputReportLength = 0;
};

struct System
{
    HidBackend table{};
    // The system's own functions, called by the entries below.
    void *(*openPath)(const char *) = nullptr;
    void (*close)(void *) = nullptr;
    // hid_get_device_info of hidapi 0.13, for the path of a device; may be missing.
    void *(*deviceInfo)(void *) = nullptr;

    std::mutex nodesLock; // guards nodes
    std::map<void *, Node> nodes;
};

System &systemHid()
{
    static System s;
    return s;
}

// The path of an open device: hid_device_info's first member.
const char *devicePath(void *device)
{
    if (!systemHid().deviceInfo)
        return nullptr;
    void *info = systemHid().deviceInfo(device);
    return info ? *static_cast<char **>(info) : nullptr;
}

void *openPath(const char *path)
{
    void *device = systemHid().openPath(path);
    if (!device)
        return nullptr;
    Node node;
    const char *nodePath = path ? path : devicePath(device);
    if (nodePath)
        node.fd = ::open(nodePath, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (node.fd >= 0) {
        const std::string descriptor = HidrawNode::reportDescriptor(node.fd);
        node.outputReportLength = HidrawNode::outputReportLength(
            reinterpret_cast<const uint8_t *>(descriptor.data()), descriptor.size());
    }
    std::lock_guard<std::mutex> lock(systemHid().nodesLock);
    systemHid().nodes[device] = node;
    return device;
}

void close(void *device)
{
    if (!device)
        return;
    {
        std::lock_guard<std::mutex> lock(systemHid().nodesLock);
        const auto found = systemHid().nodes.find(device);
        if (found != systemHid().nodes.end()) {
            if (found->second.fd >= 0)
                ::close(found->second.fd);
            systemHid().nodes.erase(found);
        }
    }
    systemHid().close(device);
}

Node node(void *device)
{
    std::lock_guard<std::mutex> lock(systemHid().nodesLock);
    const auto found = systemHid().nodes.find(device);
    return found == systemHid().nodes.end() ? Node() : found->second;
}

int outputReportLength(void *device)
{
    return node(device).outputReportLength;
}

int writeWithin(void *device, const unsigned char *data, size_t length, int milliseconds, std::wstring *error)
{
    const Node n = node(device);
    if (n.fd < 0) {
        *error = L"hid_write_timeout: the device node is not open";
        return -1;
    }
    return HidrawNode::writeWithin(n.fd, data, length, n.outputReportLength, milliseconds, error);
}

template<typename Function>
bool resolve(void *library, const char *name, Function *function)
{
    *function = reinterpret_cast<Function>(dlsym(library, name));
    if (!*function)
        std::fprintf(stderr, "hidflash: %s lacks %s\n", kLibrary, name);
    return *function != nullptr;
}

const HidBackend *load()
{
    void *library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "hidflash: cannot load %s: %s\n", kLibrary, dlerror());
        return nullptr;
    }
    System &s = systemHid();
    HidBackend &t = s.table;
    const bool complete = resolve(library, "hid_init", &t.init) && resolve(library, "hid_exit", &t.exit)
                          && resolve(library, "hid_enumerate", &t.enumerate)
                          && resolve(library, "hid_free_enumeration", &t.freeEnumeration)
                          && resolve(library, "hid_open_path", &s.openPath) && resolve(library, "hid_write", &t.write)
                          && resolve(library, "hid_read_timeout", &t.readTimeout)
                          && resolve(library, "hid_read", &t.read)
                          && resolve(library, "hid_set_nonblocking", &t.setNonblocking)
                          && resolve(library, "hid_send_feature_report", &t.sendFeatureReport)
                          && resolve(library, "hid_get_feature_report", &t.getFeatureReport)
                          && resolve(library, "hid_close", &s.close)
                          && resolve(library, "hid_get_manufacturer_string", &t.getManufacturerString)
                          && resolve(library, "hid_get_product_string", &t.getProductString)
                          && resolve(library, "hid_get_serial_number_string", &t.getSerialNumberString)
                          && resolve(library, "hid_get_indexed_string", &t.getIndexedString)
                          && resolve(library, "hid_error", &t.error);
    if (!complete) {
        dlclose(library);
        return nullptr;
    }
    s.deviceInfo = reinterpret_cast<void *(*)(void *)>(dlsym(library, "hid_get_device_info"));
    t.openPath = openPath;
    t.close = close;
    t.outputReportLength = outputReportLength;
    t.writeWithin = writeWithin;
    return &t;
}

} // namespace

const HidBackend *backend()
{
    static const HidBackend *const table = load();
    return table;
}

} // namespace hidflash
