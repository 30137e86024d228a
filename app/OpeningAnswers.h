// The daemon's answers to the questions of a database's opening. Each
// question goes to the Responder, so a test can script it; with nobody
// scripting, the server's settings decide, and an unset setting takes the
// cancelling answer. Every answer is logged with the setting that would
// change it (the pairing key's value itself is never logged).
#pragma once

namespace app {

inline constexpr const char* kPairingKeySetting = "pairing-key";
inline constexpr const char* kConvertDataFileSetting = "convert-data-file";
inline constexpr const char* kCreateDataFileSetting = "create-data-file";
inline constexpr const char* kRebuildIndexesSetting = "rebuild-indexes";
inline constexpr const char* kRepointDataFileSetting = "repoint-data-file";
inline constexpr const char* kPairWithoutIdentitySetting = "pair-without-identity";
// yes: a journal written against another state of its data file (an older
// copy put back over it) is set aside and the data file opens without the
// journal's changes; no (the default): the opening is refused.
inline constexpr const char* kSetAsideUnmatchedJournalSetting = "set-aside-unmatched-journal";
inline constexpr const char* kNewLogBesideOlderSetting = "new-log-beside-older-log";
// yes: a log that begins after its data file's last integrated action is
// integrated without the actions between, which are named as missing; no
// (the default): the opening is refused.
inline constexpr const char* kIntegrateLogGapSetting = "integrate-log-gap";
// yes: a log the data file names that is nowhere to be found is replaced by
// a new one, giving up what it held; no (the default): the opening is
// refused.
inline constexpr const char* kNewLogForMissingLogSetting = "new-log-for-missing-log";

// Registers the settings and installs the answers in the data file opening,
// the pairing, the data file choice and the re-indexing; turns on the search
// for moved segments beside the data file when the application holds
// 'TRUC' 129. Safe to call more than once.
void ConnectOpeningAnswers();

}  // namespace app
