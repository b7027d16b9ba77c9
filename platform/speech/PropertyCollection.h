#pragma once

#include "platform/speech/SpeechTypes.h"

#include <map>
#include <mutex>
#include <string>

namespace nerbo::speech {

// A configuration's property bag: values set by id, read back by id or by name. Any
// thread may call it.
class PropertyCollection
{
public:
    void setProperty(PropertyId id, const std::string &value);
    // The value of id or name; empty when it was never set or the name is unknown.
    std::string getProperty(PropertyId id) const;
    std::string getProperty(const std::string &name) const;
    // Every property set, by id.
    std::map<int, std::string> all() const;

private:
    mutable std::mutex m_lock;
    std::map<int, std::string> m_values; // guarded by m_lock
};

} // namespace nerbo::speech
