#pragma once

// Test controls of the in-process audio rooms: members and tracks that come
// and go, kicks, refused or delayed joins, and a record of what the program
// asked of the rooms. Everything happens on the caller's thread; the rooms'
// listeners hear of it at their next runEventLoopOnce.

#include "quinlo.h"

#include <string>
#include <utility>
#include <vector>

namespace quinlo_sim {

struct Records
{
    std::vector<std::string> joinTokens;             // every JoinRoom, repeats included
    std::vector<std::vector<std::string>> published; // track ids each publish assigned
    std::vector<std::vector<std::string>> unpublished;
    std::vector<std::vector<std::string>> subscribed; // track ids of each subscribe
    std::vector<std::vector<std::string>> unsubscribed;
    std::vector<bool> mutes;
    std::vector<std::pair<std::string, float>> volumes;
    std::vector<int> recordingChoices; // device indexes
    std::vector<int> playoutChoices;
    int leaves = 0; // leave calls while in a room
};

// Switches the process to its own simulated rooms (rooms obtained from now
// on are simulated; otherwise they are those of the AUDIO_ROOMS service) and
// forgets every room, member, record and setting (rooms of live interfaces
// are emptied; the interfaces stay usable).
QUINLO_EXPORT void reset();
QUINLO_EXPORT const Records &records();
QUINLO_EXPORT void clearRecords();
// Rooms obtained from now on are those of the AUDIO_ROOMS service.
QUINLO_EXPORT void useService();

// Joins from now on end with this code (0: normally).
QUINLO_EXPORT void setJoinResult(int code);
// Join results wait this many extra runEventLoopOnce calls.
QUINLO_EXPORT void setJoinDelay(int runs);
// Rooms obtained from now on have an audio interface or not.
QUINLO_EXPORT void setAudioAvailable(bool available);
// deviceAt(type, index) fails from now on.
QUINLO_EXPORT void failDeviceAt(int type, int index);

// A simulated member enters the room, with a microphone track when asked.
// Returns the track id ("" without one).
QUINLO_EXPORT std::string addMember(const std::string &room, const std::string &member,
                                    bool withTrack = true);
// Another track of a present member; returns its id.
QUINLO_EXPORT std::string addTrack(const std::string &room, const std::string &member);
// The member leaves (simulated or a live interface's member).
QUINLO_EXPORT void removeMember(const std::string &room, const std::string &member);
// The member is put out: a live interface hears handleKickedOut, the others
// that the member left.
QUINLO_EXPORT void kick(const std::string &room, const std::string &member);
// Ids of the members present, in order of entry.
QUINLO_EXPORT std::vector<std::string> members(const std::string &room);

} // namespace quinlo_sim
