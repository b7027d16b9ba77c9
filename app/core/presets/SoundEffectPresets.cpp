/*
 * Builds the equalizer preset lists for an eqType and finds one preset by its code. A list is
 * assembled from codes, which select the names and descriptions. soundEffectList() returns new
 * entities, whereas findSoundEffectEntity() answers from a cache that builds each requested list
 * once and owns its entities. Texts are translated while a list is built, so cached entries keep
 * the language in force at that moment.
 */
#include "SoundEffectPresets.h"

#include <QCoreApplication>
#include <QHash>
#include <QVector>

#include <memory>

namespace {

// Exists for its tr(), which looks texts up under the context "SoundEffectPresets"; translations
// are filed under that name, so it must match theirs.
struct PresetNames
{
    Q_DECLARE_TR_FUNCTIONS(SoundEffectPresets)
};

constexpr int DefaultPreset = 1;
constexpr int VoicePreset = 4;
constexpr int CustomPreset = 255;

QString presetName(int code)
{
    switch (code) {
    case 1: return PresetNames::tr("Default (balanced)");
    case 2: return PresetNames::tr("Bass boost");
    case 3: return PresetNames::tr("Treble boost");
    case 4: return PresetNames::tr("Bright female voice");
    case 5: return PresetNames::tr("Vigorous male voice");
    case 6: return PresetNames::tr("Bass reduction");
    case 7: return PresetNames::tr("Treble reduction");
    case 8: return PresetNames::tr("Podcast mode");
    case 9: return PresetNames::tr("PUBG mode");
    case 10: return PresetNames::tr("Pop");
    case 11: return PresetNames::tr("Rock and roll");
    case 12: return PresetNames::tr("Electronic");
    case 13: return PresetNames::tr("Dance");
    case 14: return PresetNames::tr("Classic");
    case 15: return PresetNames::tr("Rhythm and blues");
    case 16: return PresetNames::tr("Jazz");
    case 17: return PresetNames::tr("Latin");
    case 18: return PresetNames::tr("Hip Hop");
    case 19: return PresetNames::tr("Developer's style");
    case 20: return PresetNames::tr("Operator's style");
    case 21: return PresetNames::tr("PM's style");
    case 22: return PresetNames::tr("Designer's style");
    case 255: return PresetNames::tr("Custom");
    default: return QString();
    }
}

// Codes 10 to 22 yield empty text, even where descriptions are asked for.
QString presetDescription(int code)
{
    switch (code) {
    case 1: return PresetNames::tr("Suitable for various sounds with balanced low/middle/high frequencies");
    case 2: return PresetNames::tr("Make bass deeper, more vigorous, and elastic");
    case 3: return PresetNames::tr("High resolution brings a sweet voice and transparent treble");
    case 4: return PresetNames::tr("Make voice brighter and gentler");
    case 5: return PresetNames::tr("Make voice deeper and warmer");
    case 6: return PresetNames::tr("Dislike strong rhythms? Use it");
    case 7: return PresetNames::tr("Suitable for music with falsetto or mezzo voice");
    case 8: return PresetNames::tr("Enhance voice in conversations");
    case 9: return PresetNames::tr("Enhance gun shooting and footstep sound in FPS games");
    case 255: return PresetNames::tr("Adjust the frequency response values to create a custom sound effect");
    default: return QString();
    }
}

enum class Descriptions { All, DefaultOnly, None };

QList<SoundEffectEntity *> buildList(const QVector<int> &codes, Descriptions descriptions, bool vocalMode = false)
{
    QList<SoundEffectEntity *> list;
    list.reserve(codes.size());
    for (int code : codes) {
        // With DefaultOnly, code 1 carries its text while code 2 gets an empty description.
        const bool described = descriptions == Descriptions::All
                               || (descriptions == Descriptions::DefaultOnly && code == DefaultPreset);
        // The flag renames code 4 alone; the code itself stays 4, so look-ups by code are
        // unaffected.
        const QString name = vocalMode && code == VoicePreset ? PresetNames::tr("Vocal mode") : presetName(code);
        list.append(new SoundEffectEntity(code, name, described ? presetDescription(code) : QString()));
    }
    return list;
}

// Built on first look-up of a kind and kept, with its entities, for the rest of the run.
class PresetCache
{
public:
    PresetCache() = default;
    // A copy would leave two caches deleting the same entities.
    PresetCache(const PresetCache &) = delete;
    PresetCache &operator=(const PresetCache &) = delete;
    ~PresetCache()
    {
        for (const QList<SoundEffectEntity *> &list : qAsConst(m_lists))
            qDeleteAll(list);
    }

    // Entities live on the heap, so pointers handed out earlier stay valid when another list is
    // added. Unknown types are cached too, each under its own number.
    const QList<SoundEffectEntity *> &list(int eqType)
    {
        auto it = m_lists.find(eqType);
        if (it == m_lists.end())
            it = m_lists.insert(eqType, soundEffectList(eqType));
        return it.value();
    }

    // Kept apart from the lists because not each of them has a described default: type 3 builds
    // code 1 without a description, and an unknown type has no code 1.
    SoundEffectEntity *fallback()
    {
        if (!m_fallback)
            m_fallback.reset(new SoundEffectEntity(DefaultPreset, presetName(DefaultPreset),
                                                   presetDescription(DefaultPreset)));
        return m_fallback.get();
    }

private:
    QHash<int, QList<SoundEffectEntity *>> m_lists;
    std::unique_ptr<SoundEffectEntity> m_fallback;
};

PresetCache &presetCache()
{
    // No lock guards the filling, so look-ups must not run on several threads at once.
    static PresetCache cache;
    return cache;
}

} // namespace

// The order of the codes is the order of the rows, and Custom closes each list.
QList<SoundEffectEntity *> soundEffectList(int eqType)
{
    switch (eqType) {
    case 0:
        return buildList({1, 2, 3, 4, 5, 6, 7, 8, 9, CustomPreset}, Descriptions::All);
    case 1:
        return buildList({1, 10, 2, 3, 6, 7, 11, 12, 18, 13, 14, 15, 16, 17, 4, 5, 8, 9, 20, 22, 21, 19, CustomPreset},
                         Descriptions::DefaultOnly);
    case 2:
        // The same order as type 1, without codes 19 to 22.
        return buildList({1, 10, 2, 3, 6, 7, 11, 12, 18, 13, 14, 15, 16, 17, 4, 5, 8, 9, CustomPreset},
                         Descriptions::DefaultOnly);
    case 3:
        return buildList({1, 2, 3, 4, CustomPreset}, Descriptions::None, true);
    case 4:
        return buildList({1, 2, 3, 4, 5, 14, CustomPreset}, Descriptions::None);
    // An unknown type still gets one row, so the list is never empty.
    default:
        return buildList({CustomPreset}, Descriptions::None);
    }
}

// The result belongs to the cache and must not be deleted by the caller. For type 3 and code 5,
// the walk over 1, 2, 3, 4 and 255 finds nothing and the default comes back, so the returned value
// can differ from the code asked for.
SoundEffectEntity *findSoundEffectEntity(int eqType, int code)
{
    PresetCache &cache = presetCache();
    for (SoundEffectEntity *entity : cache.list(eqType)) {
        if (entity->value == code)
            return entity;
    }
    return cache.fallback();
}
