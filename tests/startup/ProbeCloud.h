#pragma once

#include <QString>

class TestCloud;

// The test cloud as a probe run that signs in and records needs it: the user's sign-in, the
// device and account replies of the controller fixture, and a speech engine configuration
// naming the scripted speech service at speechUrl with speechKey. tokenTag tells the run's
// tokens apart.
void scriptProbeCloud(TestCloud &cloud, const QString &userId, const QString &tokenTag, const QString &speechUrl,
                      const QString &speechKey);
