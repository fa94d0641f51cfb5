// The recording of a program's calls with strace, and the states a power cut can leave of them
// (CrashStates.h says the model).
#include "CrashStates.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace {

// Records the file calls a program makes on one directory and works out what a power cut could
// leave there. record_calls reads the directory, runs the program under strace and feeds each
// parsed line to a Replayer, which turns paths and descriptors into inode numbers and appends
// operations to the Recording. crash_states then rebuilds contents in memory from those
// operations, for each point where the calls could stop. Both halves must number the initial files
// 0, 1, ... in the same order, since operations name files by these numbers. Writes are torn at
// multiples of kSectorSize.
const size_t kSectorSize = 512;

// The calls strace records. Those that change files and are not modelled fail the recording
// when made on a file of the directory. A "?" lets strace pass over a call that the machine's
// architecture does not have (aarch64 has no open, rename or unlink of its own).
const char* const kTracedCalls
	= "openat,?open,?creat,read,pread64,lseek,write,pwrite64,writev,pwritev,pwritev2,ftruncate,"
	  "truncate,fallocate,fsync,fdatasync,sync_file_range,?rename,renameat,renameat2,linkat,"
	  "?link,?unlink,unlinkat,close,dup,?dup2,dup3,copy_file_range,sendfile";

} // namespace

namespace {

// One line of strace's output: the call, its arguments as written, and its result.
struct TracedCall {
	std::string name;
	std::vector<std::string> arguments;
	long long result = -1;
};

// Splits "name(a, b, c) = result" at the top level of quotes, braces and brackets.
bool
ParseLine(const std::string& line, TracedCall* call)
{
	// strace pads short calls with spaces before the " = ".
	size_t open = line.find('(');
	// Both searches run from the right, so a " = " or a parenthesis inside an argument does not
	// end the call early. Lines without this shape, such as strace's notes on signals, are turned
	// down.
	size_t result = line.rfind(" = ");
	size_t equals = result == std::string::npos ? result : line.rfind(')', result);
	if (open == std::string::npos || equals == std::string::npos || equals < open)
		return false;
	call->name = line.substr(0, open);
	// strtoll stops at the first character that is no digit, so "-1 ENOENT (...)" gives -1.
	call->result = std::strtoll(line.c_str() + result + 3, nullptr, 10);
	call->arguments.clear();
	std::string current;
	int depth = 0;
	bool quoted = false;
	for (size_t i = open + 1; i < equals; i++) {
		char c = line[i];
		if (quoted) {
			current += c;
			// An escaped character is copied together with its backslash, so that an escaped quote
			// does not end the string.
			if (c == '\\' && i + 1 < equals)
				current += line[++i];
			else if (c == '"')
				quoted = false;
			continue;
		}
		if (c == '"')
			quoted = true;
		else if (c == '{' || c == '[')
			depth++;
		else if (c == '}' || c == ']')
			depth--;
		else if (c == ',' && depth == 0) {
			call->arguments.push_back(current);
			current.clear();
			if (i + 1 < equals && line[i + 1] == ' ')
				i++;
			continue;
		}
		current += c;
	}
	// The last argument has no comma after it. A call without arguments therefore yields one empty
	// argument, not an empty list.
	call->arguments.push_back(current);
	return true;
}

// The bytes of a string argument as strace -xx writes it: "\x31\x42...", perhaps followed by
// "..." when it was cut (which the recording refuses).
std::optional<std::string>
DecodeString(const std::string& argument)
{
	// Arguments that are no strings, such as AT_FDCWD or NULL, give nothing, which callers treat
	// as a path elsewhere.
	if (argument.size() < 2 || argument.front() != '"')
		return std::nullopt;
	size_t end = argument.rfind('"');
	if (end == 0 || argument.compare(end + 1, std::string::npos, "") != 0)
		return std::nullopt;
	std::string bytes;
	for (size_t i = 1; i < end;) {
		// Four characters make one byte: "\x31\x42" becomes "1B".
		if (argument[i] == '\\' && i + 3 < end + 1 && argument[i + 1] == 'x') {
			bytes += char(std::strtol(argument.substr(i + 2, 2).c_str(), nullptr, 16));
			i += 4;
		} else
			bytes += argument[i++];
	}
	return bytes;
}

struct OpenFile {
	// -1 stands for the directory itself; files have numbers from 0 up.
	int inode;
	uint64_t offset = 0;
	bool append = false;
};

// Replays the traced calls on the live names and files, to learn which inode each call
// touches, and keeps those on the directory as operations.
class Replayer {
public:
	// Expects recording->initial to be filled already. The recording is kept by pointer and must
	// outlive the replayer.
	Replayer(const std::string& directory, Recording* recording) :
		fDirectory(directory),
		fRecording(recording)
	{
		for (const auto& [name, bytes] : recording->initial) {
			fNames[name] = fNextInode;
			fSizes[fNextInode] = bytes.size();
			fInitialInodes[name] = fNextInode++;
		}
	}

	const std::map<std::string, int>& InitialInodes() const { return fInitialInodes; }

	// Applies one call to the live view and records what it did to the directory. It returns false
	// only through _Refuse, which sets the recording's error; calls that touch nothing in the
	// directory return true and leave no operation.
	bool Take(const TracedCall& call)
	{
		const std::string& name = call.name;
		const std::vector<std::string>& arguments = call.arguments;
		// A failed call changed nothing, so there is nothing to replay.
		if (call.result < 0)
			return true;
		if (name == "openat" || name == "open")
			return _Open(arguments.size() > 1 && name == "openat" ? arguments[1] : arguments[0],
				name == "openat" ? arguments[2] : arguments[1], int(call.result));
		if (name == "close") {
			fFiles.erase(std::atoi(arguments[0].c_str()));
			return true;
		}
		// Null for a descriptor that was not opened in the directory, which is how calls on other
		// files drop through the branches below without effect.
		OpenFile* file = arguments.empty() ? nullptr : _File(arguments[0]);
		if (name == "read" && file != nullptr)
			file->offset += uint64_t(call.result);
		else if (name == "lseek" && file != nullptr)
			file->offset = uint64_t(call.result);
		else if ((name == "write" || name == "pwrite64") && file != nullptr) {
			std::optional<std::string> bytes = DecodeString(arguments[1]);
			// The result may be smaller than the string, as after a short write, and then only the
			// first call.result bytes are recorded. A string that is shorter than the result
			// cannot be replayed.
			if (!bytes || bytes->size() < size_t(call.result))
				return _Refuse("a write whose bytes strace cut short");
			uint64_t offset = name == "pwrite64" ? std::strtoull(arguments[3].c_str(), nullptr, 10)
												 : file->offset;
			// Linux appends with O_APPEND even for pwrite64, whatever offset is given. With a size
			// of 300, a write of 100 bytes lands at 300 and leaves the descriptor's offset at 400;
			// pwrite64 leaves that offset alone.
			if (file->append)
				offset = fSizes[file->inode];
			if (name == "write")
				file->offset = offset + uint64_t(call.result);
			_Write(file->inode, offset, bytes->substr(0, size_t(call.result)));
		} else if (name == "ftruncate" && file != nullptr)
			_Size(file->inode, std::strtoull(arguments[1].c_str(), nullptr, 10));
		else if (name == "fallocate" && file != nullptr) {
			uint64_t end = std::strtoull(arguments[2].c_str(), nullptr, 10)
				+ std::strtoull(arguments[3].c_str(), nullptr, 10);
			// Mode 0 can only extend a file, so it is modelled as a change of size when offset
			// plus length passes the present end. Other modes may punch holes or keep the size,
			// which the operations cannot express.
			if (arguments[1] != "0")
				return _Refuse("fallocate with mode " + arguments[1]);
			if (end > fSizes[file->inode])
				_Size(file->inode, end);
		} else if ((name == "fsync" || name == "fdatasync") && file != nullptr) {
			CrashOperation operation;
			// Syncing a file makes its data and size durable but not its name; that takes a sync
			// of the directory's own descriptor.
			operation.kind
				= file->inode < 0 ? CrashOperation::kSyncNames : CrashOperation::kSyncFile;
			operation.inode = file->inode;
			_Add(operation);
		} else if (name == "rename" || name == "renameat" || name == "renameat2") {
			bool at = name != "rename";
			if (name == "renameat2" && arguments[4] != "0")
				return _Refuse("renameat2 with flags " + arguments[4]);
			std::optional<std::string> from = _Name(arguments[at ? 1 : 0]);
			std::optional<std::string> to = _Name(arguments[at ? 3 : 1]);
			// Both names outside is no concern of the recording. With just one inside, a file
			// would appear or vanish without a known inode.
			if (from.has_value() != to.has_value())
				return _Refuse("a rename into or out of the directory");
			if (from) {
				// The target's former inode loses its name here but keeps its size and open
				// descriptors, so later writes through them still replay.
				fNames[*to] = fNames[*from];
				fNames.erase(*from);
				CrashOperation operation;
				operation.kind = CrashOperation::kRename;
				operation.name = *from;
				operation.target = *to;
				_Add(operation);
			}
		} else if (name == "linkat") {
			std::optional<std::string> to = _Name(arguments[3]);
			if (!to)
				return true;
			std::optional<std::string> source = DecodeString(arguments[1]);
			// The one form of linkat replayed is the naming of an open descriptor, as done for
			// O_TMPFILE files: "/proc/self/fd/5" gives the name to the inode of descriptor 5.
			const std::string prefix = "/proc/self/fd/";
			if (!source || source->compare(0, prefix.size(), prefix) != 0)
				return _Refuse("linkat of a named file");
			OpenFile* linked = _File(source->substr(prefix.size()));
			if (linked == nullptr)
				return _Refuse("linkat of a file opened elsewhere");
			_NameInode(*to, linked->inode);
		} else if (name == "unlink" || name == "unlinkat") {
			std::optional<std::string> gone = _Name(arguments[name == "unlinkat" ? 1 : 0]);
			if (gone) {
				// Only the name goes. The inode stays in fSizes and fFiles, since a program may go
				// on writing to an unlinked file.
				fNames.erase(*gone);
				CrashOperation operation;
				operation.kind = CrashOperation::kUnlink;
				operation.name = *gone;
				_Add(operation);
			}
		} else if (file != nullptr && name != "fcntl" && name != "pread64")
			return _Refuse(name + " on a file of the directory");
		else if ((name == "truncate" || name == "link" || name == "creat") && _Name(arguments[0]))
			return _Refuse(name + " in the directory");
		return true;
	}

private:
	bool _Refuse(const std::string& why)
	{
		fRecording->error = "cannot replay " + why;
		return false;
	}

	void _Add(const CrashOperation& operation) { fRecording->operations.push_back(operation); }

	// The leaf name of a path in the directory, or nothing for a path elsewhere.
	std::optional<std::string> _Name(const std::string& argument)
	{
		std::optional<std::string> path = DecodeString(argument);
		// Paths are compared as text, so the directory must be given as the program spells it and
		// without a trailing slash. Names in subdirectories are not leaves and count as elsewhere.
		if (!path || path->size() <= fDirectory.size() + 1
			|| path->compare(0, fDirectory.size() + 1, fDirectory + "/") != 0)
			return std::nullopt;
		std::string leaf = path->substr(fDirectory.size() + 1);
		if (leaf.find('/') != std::string::npos)
			return std::nullopt;
		return leaf;
	}

	OpenFile* _File(const std::string& argument)
	{
		auto found = fFiles.find(std::atoi(argument.c_str()));
		return found == fFiles.end() ? nullptr : &found->second;
	}

	bool _Open(const std::string& pathArgument, const std::string& flags, int descriptor)
	{
		std::optional<std::string> path = DecodeString(pathArgument);
		if (!path)
			return true;
		if (*path == fDirectory) {
			// An O_TMPFILE file gets an inode but no operation: until linkat names it, no state
			// can show it.
			if (flags.find("O_TMPFILE") != std::string::npos) {
				fSizes[fNextInode] = 0;
				fFiles[descriptor] = OpenFile{fNextInode++};
			} else
				fFiles[descriptor] = OpenFile{-1};
			return true;
		}
		std::optional<std::string> leaf = _Name(pathArgument);
		if (!leaf)
			return true;
		auto named = fNames.find(*leaf);
		int inode;
		if (named == fNames.end()) {
			if (flags.find("O_CREAT") == std::string::npos)
				return true;
			inode = fNextInode++;
			fSizes[inode] = 0;
			// Creating a file records the name before any of its data, so a cut can leave the name
			// on an empty file.
			_NameInode(*leaf, inode);
		} else
			inode = named->second;
		OpenFile file{inode};
		file.append = flags.find("O_APPEND") != std::string::npos;
		fFiles[descriptor] = file;
		// Truncating an empty file would record a size change that makes no difference, so it is
		// left out.
		if (flags.find("O_TRUNC") != std::string::npos && fSizes[inode] > 0)
			_Size(inode, 0);
		return true;
	}

	void _NameInode(const std::string& name, int inode)
	{
		fNames[name] = inode;
		CrashOperation operation;
		operation.kind = CrashOperation::kName;
		operation.name = name;
		operation.inode = inode;
		_Add(operation);
	}

	// Records the bytes and, when the file grows, its new size as a second operation. A cut can
	// thus keep either without the other: the size alone reads as zeros, the bytes alone stay
	// unseen past the old end.
	void _Write(int inode, uint64_t offset, const std::string& bytes)
	{
		CrashOperation operation;
		operation.kind = CrashOperation::kWrite;
		operation.inode = inode;
		operation.offset = offset;
		operation.bytes = bytes;
		_Add(operation);
		if (offset + bytes.size() > fSizes[inode])
			_Size(inode, offset + bytes.size());
	}

	void _Size(int inode, uint64_t size)
	{
		fSizes[inode] = size;
		CrashOperation operation;
		operation.kind = CrashOperation::kSize;
		operation.inode = inode;
		operation.size = size;
		_Add(operation);
	}

	// The live view, as the running program sees it: names to inodes, inodes to sizes, descriptors
	// to open files. It holds no file contents; those go only into the operations.
	std::string fDirectory;
	Recording* fRecording;
	std::map<std::string, int> fNames;
	std::map<std::string, int> fInitialInodes;
	std::map<int, uint64_t> fSizes;
	std::map<int, OpenFile> fFiles;
	int fNextInode = 0;
};

// Maps each leaf name to the file's whole content. States carry no inode numbers, so two compare
// equal when the same names hold the same bytes.
DirectoryState
ReadDirectory(const std::string& directory)
{
	DirectoryState state;
	for (const auto& entry : std::filesystem::directory_iterator(directory)) {
		std::ifstream stream(entry.path(), std::ios::binary);
		state[entry.path().filename().string()]
			= std::string(std::istreambuf_iterator<char>(stream), {});
	}
	return state;
}

// A file as the model holds it: bytes that reached the disk, and the size that reads them.
struct ModelFile {
	std::string bytes;
	uint64_t size = 0;

	// Leaves size alone, so bytes put past the end show only once a size change covers them. A gap
	// before offset is filled with zeros.
	void Put(uint64_t offset, const std::string& data)
	{
		if (bytes.size() < offset + data.size())
			bytes.resize(offset + data.size(), '\0');
		bytes.replace(offset, data.size(), data);
	}
	void SetSize(uint64_t newSize)
	{
		// Shrinking drops the bytes for good: after SetSize(0) and SetSize(600) the file reads as
		// 600 zeros, not as its old data.
		if (newSize < bytes.size())
			bytes.resize(newSize);
		size = newSize;
	}
	std::string Content() const
	{
		std::string content = bytes.substr(0, std::min<uint64_t>(size, bytes.size()));
		content.resize(size, '\0');
		return content;
	}
};

// One part of the calls not yet durable at a cut that the cut may keep or lose on its own: a
// sector of a write, or a change of size.
struct Unit {
	size_t operation;
	// Where the sector's bytes go; for a change of size, the new size itself, with bytes left
	// empty.
	uint64_t offset;
	std::string bytes;
};

} // namespace

// A non-empty error in the result means the operations are missing or stop at the call that could
// not be replayed, so callers must look at it before using them.
Recording
record_calls(const std::string& directory, const std::vector<std::string>& arguments,
	const std::string& standardInput)
{
	Recording recording;
	// Has to come before the run, or the program's own changes would count as initial content.
	recording.initial = ReadDirectory(directory);
	TempDirectory traceDirectory;
	std::string trace = traceDirectory.File("trace");
	// The shell gets the trace path as $0 and the program with its arguments as "$@", so these
	// need no quoting of their own. -xx writes each string byte in hex, as DecodeString expects,
	// and -s sets the length beyond which strings are cut. Without -f only the started process is
	// followed, not its children.
	std::string command = "exec strace -qq -xx -s 16777216 -o \"$0\" -e trace="
		+ std::string(kTracedCalls) + " \"$@\"";
	// The path stands between single quotes in the shell command, so it must not contain one.
	if (!standardInput.empty())
		command += " < '" + standardInput + "'";
	std::vector<std::string> shellArguments = {"-c", command, trace};
	shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
	ProgramResult result = RunProgram("/bin/sh", shellArguments);
	// strace exits with the status of the program it ran, so this catches the program's failure as
	// well as strace's own.
	if (result.exitCode != 0) {
		recording.error = "the program failed (" + std::to_string(result.exitCode)
			+ "): " + result.errors + result.output;
		return recording;
	}

	Replayer replayer(directory, &recording);
	std::ifstream lines(trace);
	std::string line;
	while (std::getline(lines, line)) {
		TracedCall call;
		if (!ParseLine(line, &call))
			continue;
		// Counts every parsed call, also failed ones and those on other files. Zero therefore
		// means that tracing did not work, not that the program left the directory alone.
		recording.calls++;
		if (!replayer.Take(call))
			return recording;
	}
	if (recording.calls == 0)
		recording.error = "strace recorded nothing";
	// The initial files are named by inodes 0, 1, ... in name order, as the replayer took them.
	return recording;
}

// Tries each cut with each prefix of the unsynced name changes and each chosen subset of unsynced
// data, and returns the distinct directories that result. Name changes survive in call order;
// sectors and sizes survive independently of order.
std::vector<CrashState>
crash_states(const Recording& recording, uint32_t seed, int sampleCount)
{
	using Operation = CrashOperation;
	const std::vector<Operation>& operations = recording.operations;
	// Seeded by the caller, so that a run can be repeated with the same samples.
	std::mt19937 random(seed);
	std::set<std::pair<bool, DirectoryState>> seen;
	std::vector<CrashState> states;

	for (size_t cut = 0; cut <= operations.size(); cut++) {
		// What is durable at the cut: names before the last sync of the directory, each file's
		// data and size before its last sync.
		size_t namesDurable = 0;
		// The index of each file's last sync. Looking up a file never synced adds 0, and as no
		// index is below 0, all its operations stay pending.
		std::map<int, size_t> filesDurable;
		for (size_t i = 0; i < cut; i++) {
			if (operations[i].kind == Operation::kSyncNames)
				namesDurable = i;
			else if (operations[i].kind == Operation::kSyncFile)
				filesDurable[operations[i].inode] = i;
		}
		std::vector<size_t> pendingNames;
		std::vector<Unit> units;
		for (size_t i = 0; i < cut; i++) {
			const Operation& operation = operations[i];
			// Take the operations name, write, size, file sync, rename, directory sync. At cut 5
			// the file's data is durable but both name changes are pending, giving three outcomes:
			// neither name change, the new name alone, or the rename done. At cut 6 only the last
			// remains.
			if (operation.IsNameChange() && i >= namesDurable)
				pendingNames.push_back(i);
			bool dataPending = i >= filesDurable[operation.inode];
			if (operation.kind == Operation::kWrite && dataPending) {
				uint64_t start = operation.offset;
				uint64_t end = operation.offset + operation.bytes.size();
				while (start < end) {
					// A write of 100 bytes at offset 500 becomes two units, 500 to 512 and 512 to
					// 600, so either part may be lost alone.
					uint64_t sectorEnd = std::min(end, (start / kSectorSize + 1) * kSectorSize);
					units.push_back({i, start,
						operation.bytes.substr(start - operation.offset, sectorEnd - start)});
					start = sectorEnd;
				}
			} else if (operation.kind == Operation::kSize && dataPending)
				units.push_back({i, operation.size, std::string()});
		}

		// The subsets of units to try: all of them when few, else those that keep or drop one
		// unit, those that keep a prefix in call order, and random ones.
		std::vector<std::vector<bool>> choices;
		size_t count = units.size();
		// Ten units give at most 1024 subsets. Above that the number grows linearly: 11 units give
		// 12 prefixes, 11 single units and 11 with one missing, 34 in all, plus the samples.
		// Repeats among them are dropped later, when the states are compared.
		if (count <= 10) {
			for (uint32_t mask = 0; mask < (1u << count); mask++) {
				std::vector<bool> keep(count);
				// Bit u decides unit u: of three units, mask 5 keeps units 0 and 2.
				for (size_t u = 0; u < count; u++)
					keep[u] = (mask >> u & 1) != 0;
				choices.push_back(keep);
			}
		} else {
			for (size_t u = 0; u <= count; u++) {
				std::vector<bool> prefix(count, false);
				std::fill(prefix.begin(), prefix.begin() + long(u), true);
				choices.push_back(prefix);
				if (u < count) {
					std::vector<bool> one(count, false);
					one[u] = true;
					choices.push_back(one);
					std::vector<bool> allButOne(count, true);
					allButOne[u] = false;
					choices.push_back(allButOne);
				}
			}
			std::bernoulli_distribution coin(0.5);
			for (int sample = 0; sample < sampleCount; sample++) {
				std::vector<bool> keep(count);
				for (size_t u = 0; u < count; u++)
					keep[u] = coin(random);
				choices.push_back(keep);
			}
		}

		for (size_t names = 0; names <= pendingNames.size(); names++) {
			for (const std::vector<bool>& keep : choices) {
				std::map<int, ModelFile> files;
				std::map<std::string, int> namesNow;
				// Must count as the Replayer's constructor does, or operations would land on the
				// wrong files.
				int inode = 0;
				for (const auto& [name, bytes] : recording.initial) {
					files[inode].bytes = bytes;
					files[inode].size = bytes.size();
					namesNow[name] = inode++;
				}
				size_t nameIndex = 0;
				size_t unitIndex = 0;
				for (size_t i = 0; i < cut; i++) {
					const Operation& operation = operations[i];
					if (operation.IsNameChange()) {
						bool durable = i < namesDurable;
						if (!durable) {
							// Pending name changes from number names on are lost. nameIndex
							// advances for lost ones too, as it counts all that are pending.
							if (nameIndex >= names) {
								nameIndex++;
								continue;
							}
							nameIndex++;
						}
						if (operation.kind == Operation::kName)
							namesNow[operation.name] = operation.inode;
						else if (operation.kind == Operation::kRename) {
							// Without this check, operator[] would add a missing source as inode
							// 0, which is another file's number.
							if (namesNow.count(operation.name) != 0) {
								namesNow[operation.target] = namesNow[operation.name];
								namesNow.erase(operation.name);
							}
						} else
							namesNow.erase(operation.name);
						continue;
					}
					if (operation.kind != Operation::kWrite && operation.kind != Operation::kSize)
						continue;
					// Adds an empty file the first time an inode created during the recording is
					// met.
					ModelFile& file = files[operation.inode];
					bool durable = i < filesDurable[operation.inode];
					if (durable) {
						if (operation.kind == Operation::kWrite)
							file.Put(operation.offset, operation.bytes);
						else
							file.SetSize(operation.size);
						continue;
					}
					// Units were gathered in call order, so one running index finds those of each
					// operation. It must also step over units that are dropped, or later
					// operations would miss theirs.
					for (; unitIndex < units.size() && units[unitIndex].operation == i;
						 unitIndex++) {
						if (!keep[unitIndex])
							continue;
						if (operation.kind == Operation::kWrite)
							file.Put(units[unitIndex].offset, units[unitIndex].bytes);
						else
							file.SetSize(units[unitIndex].offset);
					}
				}
				DirectoryState state;
				// Only inodes with a surviving name appear. A name that survived while its file's
				// data and size did not shows as an empty file.
				for (const auto& [name, inodeNamed] : namesNow)
					state[name] = files[inodeNamed].Content();
				bool afterAll = cut == operations.size();
				// The flag is part of the key, so a state possible both midway and after the last
				// operation is returned once for each. The description tells only of the first
				// combination that led to it.
				if (!seen.insert({afterAll, state}).second)
					continue;
				std::ostringstream description;
				description << "cut after " << cut << " of " << operations.size()
							<< " calls on the directory, " << names << " of " << pendingNames.size()
							<< " unsynced name changes kept, sectors and sizes kept: ";
				for (size_t u = 0; u < count; u++)
					description << (keep[u] ? '1' : '0');
				states.push_back({std::move(state), afterAll, description.str()});
			}
		}
	}
	return states;
}
