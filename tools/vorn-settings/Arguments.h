// The arguments of one command: options and the rest, in order.
//
// Options start with "--" and may stand anywhere among the other arguments; "--" ends them, so
// that a file named "--json" can still be given. An option that takes a value takes the next
// argument whatever it is, so "--int32 -5" and "--string --help" work, or what follows an "="
// in the same argument ("--float=0.5", "--string=" for the empty string). A negative number is
// no option wherever it stands ("set FILE NAME -5"). "--help" and "-h" are always accepted.
#ifndef VORN_SETTINGS_ARGUMENTS_H
#define VORN_SETTINGS_ARGUMENTS_H

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct OptionDefinition {
	std::string_view name;
	bool takesValue;
};

struct GivenOption {
	std::string_view name;
	std::string_view value;
};

class ArgumentList {
public:
	// Sorts the arguments into options and positionals. Returns false, with the problem in
	// *problem, for an option not among options or one whose value is missing.
	bool Parse(int count, char** arguments, std::initializer_list<OptionDefinition> options,
		std::string* problem);
	bool Parse(int count, char** arguments, std::span<const OptionDefinition> options,
		std::string* problem);

	bool WantsHelp() const { return fHelp; }
	bool Has(std::string_view name) const;
	const std::vector<GivenOption>& Options() const { return fOptions; }
	const std::vector<std::string_view>& Positionals() const { return fPositionals; }

private:
	bool fHelp = false;
	std::vector<GivenOption> fOptions;
	std::vector<std::string_view> fPositionals;
};

#endif
