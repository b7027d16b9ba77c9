/*
 * Keeps string values in a map keyed by the integer value of their property id, and takes the same
 * mutex for each write, lookup and copy of the map.
 */
#include "platform/speech/PropertyCollection.h"

namespace nerbo::speech {

void PropertyCollection::setProperty(PropertyId id, const std::string &value)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_values[static_cast<int>(id)] = value;
}

std::string PropertyCollection::getProperty(PropertyId id) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_values.find(static_cast<int>(id));
    return it == m_values.end() ? std::string() : it->second;
}

std::string PropertyCollection::getProperty(const std::string &name) const
{
    PropertyId id;
    // No lock is held here: the id overload called below takes m_lock itself, and std::mutex must
    // not be locked twice by one thread.
    if (!propertyIdFromName(name, &id))
        return {};
    return getProperty(id);
}

std::map<int, std::string> PropertyCollection::all() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_values;
}

} // namespace nerbo::speech
