# Second lexicon: word TAB classes TAB transcription, sorted.
Berlin	NAM	bER'li:n
München	NAM	'mYnC@n
