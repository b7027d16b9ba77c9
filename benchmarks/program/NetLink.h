#pragma once

#include <QString>

// The run's own network, for the network's loss and return: a network namespace of the
// run's own with its loopback up (the test cloud and the speech service stay on 127.0.0.1)
// and one wired link, a veth pair with an address on its near end. Taking the far end down
// takes the near end's carrier: the machine's only connection is lost, and comes back with it.
namespace NetLink {

// Before any thread: the process enters a network namespace of its own (root only); false
// with the reason in *error.
bool enterPrivateNetwork(QString *error);
// In that namespace: loopback up, the link made and up; false with the reason in *error.
bool setUp(QString *error);
// The link's carrier on or off; false with the reason in *error.
bool setCarrier(bool on, QString *error);

} // namespace NetLink
