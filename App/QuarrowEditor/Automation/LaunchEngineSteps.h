#pragma once

namespace quarrow::app {

class AppModel;
class LaunchArguments;

/// "--analyze-engine[=FILE]" (also present in any longer form): queues the selected ride's engine reading
/// with the bike of the profile file, else with the first bike choice; nothing without a selected ride or
/// any bike. A file that cannot be read or decoded gives no bike. Returns at once.
void analyzeEngineStep(AppModel& model, const LaunchArguments& arguments);

}  // namespace quarrow::app
