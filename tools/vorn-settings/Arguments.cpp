/*
 * Sorts one command's arguments into options and positionals in a single pass. The
 * initializer-list overload only wraps its options in a span and hands over to the other, which
 * adds to the object's vectors without clearing them first. Names and values are kept as views, so
 * the argument strings and the option names' characters must outlive the list.
 */
#include "Arguments.h"

bool
ArgumentList::Parse(int count, char** arguments, std::initializer_list<OptionDefinition> options,
	std::string* problem)
{
	return Parse(count, arguments,
		std::span<const OptionDefinition>(options.begin(), options.size()), problem);
}

bool
ArgumentList::Parse(int count, char** arguments, std::span<const OptionDefinition> options,
	std::string* problem)
{
	bool optionsEnded = false;
	for (int i = 0; i < count; i++) {
		std::string_view argument = arguments[i];
		// A lone "-" and an empty argument are shorter than two characters, so both count as
		// positionals.
		if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
			fPositionals.push_back(argument);
			continue;
		}
		if (argument == "--") {
			optionsEnded = true;
			continue;
		}
		if (argument == "--help" || argument == "-h") {
			fHelp = true;
			continue;
		}

		const OptionDefinition* definition = nullptr;
		for (const OptionDefinition& option : options) {
			if (option.name == argument)
				definition = &option;
		}
		if (definition == nullptr) {
			*problem = "unknown option '" + std::string(argument) + "'";
			return false;
		}
		if (!definition->takesValue) {
			fOptions.push_back({definition->name, {}});
			continue;
		}
		if (i + 1 == count) {
			*problem = "option '" + std::string(argument) + "' needs a value";
			return false;
		}
		// The increment steps over the value, so the loop does not sort it again. A repeated
		// option is stored once for each time it is given.
		fOptions.push_back({definition->name, arguments[++i]});
	}
	return true;
}

bool
ArgumentList::Has(std::string_view name) const
{
	for (const GivenOption& option : fOptions) {
		if (option.name == name)
			return true;
	}
	return false;
}
