@topic Target
See [[Other]].
@topic Other
@unlisted
@sametext Target
@topic Missing
@sametext Nowhere
