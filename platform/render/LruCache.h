// LruCache: values kept for reuse by key, holding at most a set number of bytes and dropping the
// least recently used values beyond it. The glyph cache and the shaped text cache are two of
// them.
//
// Shared by every thread: each call takes the cache's lock for as long as it looks up, moves or
// drops entries, never while a value is made. A caller that finds nothing (Claim) makes the
// value itself, outside the lock, and offers it with Insert, or gives up with Release; others
// that look for the same key meanwhile wait for it instead of making it again. A value handed
// out stays valid for its holder after the cache drops it.
//
// Hash and Equal take a Key, and any other type that Find is given to look up with (a view of a
// key, say, so that a lookup copies nothing); they declare is_transparent.
#ifndef VORN_RENDER_LRU_CACHE_H
#define VORN_RENDER_LRU_CACHE_H

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace BPrivate {

template<typename Key, typename Value, typename Hash, typename Equal>
class LruCache {
public:
	explicit LruCache(size_t byteLimit) : fByteLimit(byteLimit), fBytes(0) {}
	LruCache(const LruCache&) = delete;
	LruCache& operator=(const LruCache&) = delete;

	// The value kept for key, now the most recently used; null when none is kept.
	template<typename Lookup>
	std::shared_ptr<const Value> Find(const Lookup& key)
	{
		std::lock_guard<std::mutex> locker(fLock);
		auto found = fIndex.find(key);
		if (found == fIndex.end())
			return nullptr;
		fEntries.splice(fEntries.begin(), fEntries, found->second);
		return found->second->value;
	}

	// The value kept for key, as Find; when none is, and no other thread is making it, the
	// caller is to make it: null is returned and the caller must Insert or Release key. While
	// another thread makes it, waits for that thread's Insert or Release. Throws std::bad_alloc.
	template<typename Lookup>
	std::shared_ptr<const Value> Claim(const Lookup& key)
	{
		std::unique_lock<std::mutex> locker(fLock);
		while (true) {
			auto found = fIndex.find(key);
			if (found != fIndex.end()) {
				fEntries.splice(fEntries.begin(), fEntries, found->second);
				return found->second->value;
			}
			if (fMaking.find(key) == fMaking.end())
				break;
			fMade.wait(locker);
		}
		fMaking.emplace(Key(key));
		return nullptr;
	}

	// Gives up the making of key that Claim handed the caller.
	template<typename Lookup>
	void Release(const Lookup& key)
	{
		std::lock_guard<std::mutex> locker(fLock);
		_Made(key);
	}

	// Keeps value for key as the most recently used, counted as bytes, and drops the least
	// recently used values beyond the limit (value itself too, when it alone passes it); ends
	// the caller's making of key, if it claimed it. When a value for key is kept already, that
	// one stays and is returned; else value is. Throws std::bad_alloc, keeping nothing new (the
	// making is then still the caller's to Release).
	std::shared_ptr<const Value> Insert(Key key, std::shared_ptr<const Value> value, size_t bytes)
	{
		std::lock_guard<std::mutex> locker(fLock);
		auto found = fIndex.find(key);
		if (found != fIndex.end()) {
			_Made(key);
			fEntries.splice(fEntries.begin(), fEntries, found->second);
			return found->second->value;
		}
		fEntries.push_front(Entry{std::move(key), value, bytes});
		try {
			fIndex.emplace(std::cref(fEntries.front().key), fEntries.begin());
		} catch (...) {
			fEntries.pop_front();
			throw;
		}
		_Made(fEntries.front().key);
		fBytes += bytes;
		while (fBytes > fByteLimit && !fEntries.empty()) {
			Entry& oldest = fEntries.back();
			fBytes -= oldest.bytes;
			fIndex.erase(std::cref(oldest.key));
			fEntries.pop_back();
		}
		return value;
	}

	size_t ByteSize() const
	{
		std::lock_guard<std::mutex> locker(fLock);
		return fBytes;
	}

	size_t EntryCount() const
	{
		std::lock_guard<std::mutex> locker(fLock);
		return fEntries.size();
	}

	size_t ByteLimit() const { return fByteLimit; }

	// Drops every value.
	void Clear()
	{
		std::lock_guard<std::mutex> locker(fLock);
		fIndex.clear();
		fEntries.clear();
		fBytes = 0;
	}

private:
	struct Entry {
		Key key;
		std::shared_ptr<const Value> value;
		size_t bytes;
	};
	typedef std::list<Entry> EntryList;
	// The index refers to the keys in the entries, which stay put in their list nodes.
	typedef std::reference_wrapper<const Key> KeyReference;

	struct IndexHash {
		using is_transparent = void;
		size_t operator()(KeyReference key) const { return Hash()(key.get()); }
		template<typename Lookup>
		size_t operator()(const Lookup& key) const
		{
			return Hash()(key);
		}
	};
	struct IndexEqual {
		using is_transparent = void;
		bool operator()(KeyReference a, KeyReference b) const { return Equal()(a.get(), b.get()); }
		template<typename Lookup>
		bool operator()(KeyReference a, const Lookup& b) const
		{
			return Equal()(a.get(), b);
		}
		template<typename Lookup>
		bool operator()(const Lookup& a, KeyReference b) const
		{
			return Equal()(b.get(), a);
		}
	};

	// With fLock held.
	template<typename Lookup>
	void _Made(const Lookup& key)
	{
		auto making = fMaking.find(key);
		if (making == fMaking.end())
			return;
		fMaking.erase(making);
		fMade.notify_all();
	}

	mutable std::mutex fLock;
	// Signalled when a making ends.
	std::condition_variable fMade;
	// The keys being made, outside the lock, by the threads that claimed them.
	std::unordered_set<Key, Hash, Equal> fMaking;
	const size_t fByteLimit;
	// Most recently used first.
	EntryList fEntries;
	std::unordered_map<KeyReference, typename EntryList::iterator, IndexHash, IndexEqual> fIndex;
	size_t fBytes;
};

} // namespace BPrivate

#endif
