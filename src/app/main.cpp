#include "app/cli.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (!args.empty() && args[0] == "--invoke") {
      return brimvale::run_invoke({args.begin() + 1, args.end()});
    }
    std::cerr << "usage: brimvale --invoke NAME ['{json arguments}']\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "[Brimvale] " << e.what() << "\n";
    return 1;
  }
}
