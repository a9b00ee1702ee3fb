// The reminders the host shows while the player is away: two tied to the player's own timers
// (daily bonus, tournament), five come-back reminders, the yearly holidays at a time drawn for
// each, and the dated holidays at nine in the morning.
#pragma once

#include <cstdint>

struct UserPacket;

// Schedules the whole set with the host, or nothing when "isNotificationOn" is false. The timer
// reminders come from the signed-in player's record (none without one). Clearing what was
// scheduled before is the caller's step (cancelAllNotifications).
void scheduleNotifications();
// The same for a given record (null: no timer reminders).
void scheduleNotifications(const UserPacket* user);
// Asks the host to drop every local notification.
void cancelAllNotifications();

// The local time on that date as seconds since the epoch (month 1 to 12; a year of 0 or less
// is this year). A moment less than 12 hours after now, or past, moves one year on.
int64_t getDateTime(int year, int month, int day, int hour, int minute, int second);
